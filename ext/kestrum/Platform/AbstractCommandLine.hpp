#pragma once

#include "KestrumPlatformExport.hpp"

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kestrum {

// Parses "--key value" pairs. Options are single-valued (one string) or
// multi-valued (a comma-separated list); every error is written to the given
// stream and the parse then reports false.
class KESTRUMPLATFORM_EXPORT AbstractCommandLine {
public:
    AbstractCommandLine(std::set<std::string> singleValueOptions, std::set<std::string> multiValueOptions);

    void markRequired(std::set<std::string> required);

    bool parseArgs(std::ostream& errors, int argc, char** argv);
    bool parseArgs(std::ostream& errors, const std::vector<std::string>& args);
    // Keys are option names without the leading "--".
    bool parseArgs(std::ostream& errors, const std::map<std::string, std::string>& values);

    std::string              getArg(const std::string& name, std::string defaultValue) const;
    std::vector<std::string> getMultiArg(const std::string& name) const;

    std::string getHelp() const;

    // Whether "--help" stands in a key place of the list, the arguments paired as the list form
    // pairs them: "--help --input a" and "--input a --help" ask for help, while in
    // "--input --help" it is the value of input.
    static bool asksForHelp(const std::vector<std::string>& args);

private:
    std::set<std::string>                           m_singleValueOptions;
    std::set<std::string>                           m_multiValueOptions;
    std::set<std::string>                           m_required;
    std::map<std::string, std::string>              m_values;
    std::map<std::string, std::vector<std::string>> m_multiValues;
};

}
