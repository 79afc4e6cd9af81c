// ShareRequest: the items handed to the share program and the "open" link for its first link.
#include "BrantleShare/ShareRequest.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "BrantleCore/WordsCommands.h"
#include "BrantleShare/HandOff.h"
#include "GantrixKit/Text.h"

namespace brantle::ShareRequest
{

Arguments arguments(const std::vector<std::string> &args)
{
    Arguments parsed;
    bool options = true;
    for (const std::string &arg : args) {
        if (options && (arg == "-h" || arg == "--help")) {
            parsed.help = true;
            continue;
        }
        if (options && arg == "--") {
            options = false;
            continue;
        }
        // an item that looks like an option is an item all the same: it never turns the run into a help
        options = false;
        parsed.items.push_back(arg);
    }
    return parsed;
}

void InputLines::add(std::string_view piece)
{
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        const std::string_view part = piece.substr(0, end);
        if (!m_skipping && m_line.size() + part.size() > maxLineBytes) {
            // never kept whole: only the start that tells it by is held on to
            m_skipping = true;
            m_line.append(part.substr(0, startBytes - std::min(startBytes, m_line.size())));
            m_line.resize(std::min(m_line.size(), startBytes));
            m_line.shrink_to_fit();
        } else if (!m_skipping) {
            m_line.append(part);
        }
        m_lineBytes += part.size();
        if (end == std::string_view::npos) {
            return;
        }
        endLine();
        piece.remove_prefix(end + 1);
    }
}

void InputLines::finish()
{
    if (m_lineBytes > 0) {
        endLine();
    }
}

void InputLines::endLine()
{
    const std::size_t number = m_lines.size() + m_skipped.size() + 1;
    if (m_skipping) {
        m_skipped.push_back(SkippedLine{number, m_lineBytes, std::move(m_line)});
    } else {
        if (!m_line.empty() && m_line.back() == '\r') {
            m_line.pop_back();
        }
        m_keptBytes += m_line.size();
        m_lines.push_back(std::move(m_line));
    }
    m_line = std::string();
    m_lineBytes = 0;
    m_skipping = false;
}

std::string skippedNotice(const SkippedLine &line)
{
    return Words::shareLineSkipped(static_cast<long long>(line.number),
        static_cast<long long>(line.bytes),
        gantrix::Text::printable(line.start));
}

bool isExistingFile(const std::string &item)
{
    std::error_code ec;
    return !item.empty() && std::filesystem::exists(std::filesystem::path(item), ec);
}

std::optional<std::string> firstLink(const std::vector<std::string> &items, const FileCheck &isFile)
{
    // a file manager names a shared file by its path as often as by its file link, and a terminal by a path from
    // where it is: each is a file shared
    const auto found = std::find_if(items.begin(), items.end(), [&isFile](const std::string &item) {
        return HandOff::isLink(item) || item.starts_with('/') || isFile(item);
    });
    return found == items.end() ? std::nullopt : std::optional<std::string>(*found);
}

std::variant<std::string, Refusal> handOff(const std::vector<std::string> &items, const FileCheck &isFile)
{
    const auto link = firstLink(items, isFile);
    if (!link) {
        return Refusal::noLink;
    }
    // only the first link counts: a shared file is not handed over, and no later link stands in for it
    if (!HandOff::mayHandOff(*link)) {
        return Refusal::notWebOrMail;
    }
    auto url = HandOff::makeOpenURL(*link, "share");
    if (!url) {
        return Refusal::notWritable;
    }
    return std::move(*url);
}

std::optional<std::string> openURL(const std::vector<std::string> &items, const FileCheck &isFile)
{
    auto result = handOff(items, isFile);
    if (auto *url = std::get_if<std::string>(&result)) {
        return std::move(*url);
    }
    return std::nullopt;
}

} // namespace brantle::ShareRequest
