/*
 * Names the index file, loads a blob's bytes from its path once, and picks the archive's log
 * stream.
 */
#include "Archive.hpp"

#include "FileIOUtils.hpp"

#include <iostream>

namespace Zarovia {

const std::filesystem::path Archive::s_indexFileName = "archive_index.zr.json";

void Archive::Blob::load()
{
    if (m_loaded)
        return;
    m_data   = Kestrum::readFileIntoHolder(m_path);
    m_loaded = true;
}

Archive::Archive(std::ostream* log)
    : m_log(log ? log : &std::cerr)
{ }

}
