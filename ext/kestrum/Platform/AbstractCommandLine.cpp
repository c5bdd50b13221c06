/*
 * Turns alternating keys and values into two maps, one with a string per single-valued option and
 * one with a list per multi-valued option. The argc form builds a list, the list form pairs it and
 * strips the dashes, and the map form checks the names and stores the values. The list form stops
 * at the first syntax error, while the map form goes on, reports each problem and keeps the good
 * values. Required names have to be marked before parsing, and stored values remain for later
 * parses.
 */
#include "AbstractCommandLine.hpp"

#include "StringUtils.hpp"

#include <ostream>

namespace Kestrum {

AbstractCommandLine::AbstractCommandLine(std::set<std::string> singleValueOptions, std::set<std::string> multiValueOptions)
    : m_singleValueOptions(std::move(singleValueOptions))
    , m_multiValueOptions(std::move(multiValueOptions))
{ }

void AbstractCommandLine::markRequired(std::set<std::string> required)
{
    // Replaces the earlier set instead of adding to it.
    m_required = std::move(required);
}

bool AbstractCommandLine::parseArgs(std::ostream& errors, int argc, char** argv)
{
    std::vector<std::string> args;
    // Skips argv[0], the program name.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return parseArgs(errors, args);
}

bool AbstractCommandLine::parseArgs(std::ostream& errors, const std::vector<std::string>& args)
{
    if (args.size() % 2 != 0) {
        errors << "Arguments count should be even. Argument '" << args.back() << "' provided without option key.\n";
        return false;
    }
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string& key = args[i];
        // The test for an empty key must come first, since key[0] is read right after it.
        if (key.empty() || key[0] != '-') {
            errors << "Argument '" << key << "' provided without option key.\n";
            return false;
        }
        if (key.size() < 2 || key[1] != '-') {
            errors << "Argument '" << key << "' must start with '--'.\n";
            return false;
        }
        // A repeated key keeps its last value: "--a 1 --a 2" gives a = 2. Pairs are gathered in a
        // local map, so a syntax error further on leaves the members untouched.
        values[key.substr(2)] = args[i + 1];
    }
    return parseArgs(errors, values);
}

bool AbstractCommandLine::parseArgs(std::ostream& errors, const std::map<std::string, std::string>& values)
{
    bool result = true;
    for (const auto& [name, value] : values) {
        const bool single = m_singleValueOptions.contains(name);
        const bool multi  = m_multiValueOptions.contains(name);
        if (single && multi) {
            errors << "Command line option declared both as single-val and multi-val: '" << name << "'\n";
            result = false;
            continue;
        }
        if (!single && !multi) {
            errors << "Unknown parameter '" << name << "'\n";
            result = false;
            continue;
        }
        const bool required = m_required.contains(name);
        auto       parts    = splitLine(value, ',', true);
        if (single) {
            // For a single-valued option the split only serves to detect a list; the value itself
            // is stored unsplit.
            if (parts.size() >= 2) {
                errors << "Option '" << name << "' should not have several comma-separated values.\n";
                result = false;
            } else if (required && value.empty()) {
                errors << "Option '" << name << "' is required and must not be empty.\n";
                result = false;
            } else {
                m_values[name] = value;
            }
        } else {
            if (required && parts.empty()) {
                errors << "Option '" << name << "' is required and must not be empty.\n";
                result = false;
            } else {
                m_multiValues[name] = std::move(parts);
            }
        }
    }
    // Looks at the stored maps, so a value from an earlier parse also satisfies the requirement. A
    // required name that is in neither option set can never be stored and makes each parse fail.
    for (const auto& name : m_required) {
        if (!m_values.contains(name) && !m_multiValues.contains(name)) {
            errors << "Option '" << name << "' is required.\n";
            result = false;
        }
    }
    return result;
}

std::string AbstractCommandLine::getArg(const std::string& name, std::string defaultValue) const
{
    auto it = m_values.find(name);
    // An option given with an empty value returns that empty value; the default is for options
    // that were not stored.
    return it == m_values.end() ? std::move(defaultValue) : it->second;
}

std::vector<std::string> AbstractCommandLine::getMultiArg(const std::string& name) const
{
    auto it = m_multiValues.find(name);
    return it == m_multiValues.end() ? std::vector<std::string>{} : it->second;
}

bool AbstractCommandLine::asksForHelp(const std::vector<std::string>& args)
{
    // Ask this before parsing: a lone "--help" has an odd argument count, which the list form
    // refuses.
    for (size_t i = 0; i < args.size(); i += 2)
        if (args[i] == "--help")
            return true;
    return false;
}

std::string AbstractCommandLine::getHelp() const
{
    std::string help = " --option1 value1 [--option2 value2 ] ... , possible options:\n";
    // The sets are sorted, so each group lists its options in a stable order, single-valued ones
    // first.
    for (const auto& name : m_singleValueOptions) {
        help += "--" + name + " value";
        if (m_required.contains(name))
            help += " (REQUIRED)";
        help += '\n';
    }
    for (const auto& name : m_multiValueOptions) {
        help += "--" + name + " value1[,value2...] (multiple values)";
        if (m_required.contains(name))
            help += " (REQUIRED)";
        help += '\n';
    }
    return help;
}

}
