/*
 * Builds desktop launchers as text and opens folders through an external program. For a launcher,
 * the arguments are cut into words, each word is quoted for the Exec line, and the joined line is
 * then escaped once more as a string value, so the two escape layers must be applied in that
 * order. Both public functions report failure by returning false and use the error_code forms of
 * their filesystem checks.
 */
#include "ShellUtils.hpp"

#include "FileIOUtils.hpp"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Kestrum {

namespace {

// Command-line words: separated by spaces and tabs, double quotes group.
std::vector<std::string> splitArguments(const std::string& arguments)
{
    std::vector<std::string> words;
    std::string              word;
    bool                     inWord = false, quoted = false;
    for (char c : arguments) {
        if (c == '"') {
            // The quote itself is dropped, but it opens a word, so "" yields an empty argument and
            // a"b c"d yields ab cd.
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // word is collected.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no separator after it; an unclosed quote simply runs to the end of the
    // text.
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// One argument of an Exec key, before the string escapes of the value.
std::string quoteExecArgument(const std::string& arg)
{
    static const char reserved[] = " \t\n\r\"'\\><~|&;$*?#()`";
    // An empty argument needs quotes too, or it would vanish from the command line. The explicit
    // length leaves out the array's closing null.
    bool              needQuotes = arg.empty() || arg.find_first_of(reserved, 0, sizeof(reserved) - 1) != std::string::npos;
    std::string       out;
    if (needQuotes)
        out += '"';
    for (char c : arg) {
        // A percent sign starts a field code in Exec, so it is doubled with or without quotes: 50%
        // becomes 50%%.
        if (c == '%')
            out += "%%";
        else if (needQuotes && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += std::string{'\\', c};
        else
            out += c;
    }
    if (needQuotes)
        out += '"';
    return out;
}

// Escapes of a string value of a desktop entry.
std::string escapeValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            // Only a leading space needs the escape, since readers skip blanks after the equals
            // sign.
            case ' ': out += i == 0 ? "\\s" : " "; break;
            default: out += c;
        }
    }
    return out;
}

}

bool createShortCut(const std::filesystem::path& linkFolder, const std::string& linkName,
    const std::filesystem::path& targetFolder, const std::string& targetFile, const std::string& arguments,
    const std::string& icon)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(linkFolder, ec))
        return false;

    std::string exec = quoteExecArgument(pathToUtf8(targetFolder / targetFile));
    for (const std::string& word : splitArguments(arguments))
        exec += ' ' + quoteExecArgument(word);

    // escapeValue runs over the finished Exec line, so an argument a$b becomes "a\$b" by quoting
    // and "a\\$b" in the file.
    std::string content = "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name="
        + escapeValue(linkName) + "\nExec=" + escapeValue(exec) + "\nPath=" + escapeValue(pathToUtf8(targetFolder)) + "\n";
    if (!icon.empty())
        content += "Icon=" + escapeValue(icon) + "\n";
    content += "Terminal=false\n";

    const std::filesystem::path link = linkFolder / (linkName + ".desktop");
    if (!writeFileFromBufferNoexcept(link, content))
        return false;

    // Desktops start only launchers marked executable.
    using std::filesystem::perms;
    // The owner always gets the execute bit, group and others only if they can already read: mode
    // 0644 becomes 0755, and 0600 becomes 0700.
    const perms current = std::filesystem::status(link, ec).permissions();
    if (ec)
        return false;
    perms exec_bits = perms::owner_exec;
    if ((current & perms::group_read) != perms::none)
        exec_bits |= perms::group_exec;
    if ((current & perms::others_read) != perms::none)
        exec_bits |= perms::others_exec;
    std::filesystem::permissions(link, exec_bits, std::filesystem::perm_options::add, ec);
    return !ec;
}

bool showFolderInFileManager(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return false;
    // An absolute path can not be taken for an option or a URL.
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    if (ec)
        return false;

    std::string program = "xdg-open";
    std::string arg     = absolute.string();
    char*       argv[]  = {program.data(), arg.data(), nullptr};
    pid_t       pid     = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;

    // The opener normally hands the folder over and exits at once; one that
    // keeps running is taken as started and reaped in the background.
    constexpr auto limit    = std::chrono::seconds(3);
    const auto     deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int         status = 0;
        const pid_t done   = ::waitpid(pid, &status, WNOHANG);
        // With WNOHANG, waitpid returns 0 while the child still runs, so a match with pid means
        // that it has ended and status is filled in.
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno == ECHILD; // reaped elsewhere (SIGCHLD ignored): it did start
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Without a later waitpid the finished child would stay a zombie. The pid is captured by value
    // because this function can return long before the thread ends.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return true;
}

}
