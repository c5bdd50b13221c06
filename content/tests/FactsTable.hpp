/*
 * Reads one CSV file from the facts folder into memory and lets a test look up cells by row number
 * and column name. The constructor parses the whole file, turns the first row into a map from
 * column name to position, and keeps the other rows, so row 0 is the first row of data. Later
 * calls only read those two members.
 */
#pragma once

// A facts table read by the tests themselves, to count what the shipped databases must hold.

#include "FileIOUtils.hpp"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zarovia::Testing {

class FactsTable {
public:
    explicit FactsTable(const std::string& name)
    {
        const std::string text = Kestrum::readFileIntoBuffer(std::string(ZR_CONTENT_FACTS_DIR) + "/" + name + ".csv");
        std::vector<std::vector<std::string>> rows = parse(text);
        if (rows.empty())
            throw std::runtime_error("facts table '" + name + "' is empty");
        // A header name that occurs twice keeps its last position.
        for (size_t i = 0; i < rows[0].size(); ++i)
            m_columns[rows[0][i]] = i;
        m_rows.assign(rows.begin() + 1, rows.end());
    }

    size_t size() const { return m_rows.size(); }

    // An unknown column, a row past the end and a row too short for the column all throw
    // std::out_of_range.
    const std::string& cell(size_t row, const std::string& column) const { return m_rows.at(row).at(m_columns.at(column)); }

    // The rows for which the test holds.
    template<class Test>
    size_t count(Test test) const
    {
        size_t n = 0;
        for (size_t row = 0; row < m_rows.size(); ++row)
            n += test(row) ? 1 : 0;
        return n;
    }

private:
    // RFC 4180: fields separated by commas, quoted fields may hold commas, quotes and line breaks.
    static std::vector<std::vector<std::string>> parse(const std::string& text)
    {
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string>              row;
        std::string                           field;
        bool                                  quoted = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                // Inside quotes a doubled quote stands for one, so "a""b" yields a"b.
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                    field += text[++i];
                else if (c == '"')
                    quoted = false;
                else
                    field += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                row.push_back(std::move(field));
                field.clear();
            } else if (c == '\n' || c == '\r') {
                // CR LF counts as one break; otherwise the LF would add a row with one empty
                // field.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                row.push_back(std::move(field));
                field.clear();
                rows.push_back(std::move(row));
                row.clear();
            } else {
                field += c;
            }
        }
        // Text after the last line break still makes a row; a file that ends in a break gets no
        // extra one.
        if (!field.empty() || !row.empty()) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    std::map<std::string, size_t>         m_columns;
    std::vector<std::vector<std::string>> m_rows;
};

}
