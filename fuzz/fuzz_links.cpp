// Arbitrary bytes as a link and as a typed host entry: nothing may crash, and the invariants below hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BrantleCore/HostPattern.h"
#include "BrantleCore/Request.h"
#include "BrantleCore/Rule.h"
#include "GantrixKit/LinkCleaner.h"
#include "GantrixKit/Url.h"

namespace
{

void check(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

void fuzzLink(std::string_view text)
{
    const auto url = gantrix::Url::parse(text);
    if (!url) {
        return;
    }
    const gantrix::Url cleaned = gantrix::LinkCleaner::clean(*url);
    // a link without tracking parameters comes back byte-identical; a cleaned one holds none, unless what was
    // left is no link ("?utm_x" leaves ""), and then the link comes back as it was
    check(gantrix::LinkCleaner::trackingCount(*url) != 0 || cleaned == *url);
    check(gantrix::LinkCleaner::trackingCount(cleaned) == 0 || cleaned == *url);
    check(cleaned.scheme() == url->scheme() && cleaned.fragment() == url->fragment());

    brantle::Rule rule;
    rule.kind = brantle::LinkKind::of(*url);
    rule.hosts = {brantle::HostPattern("example.com", true)};
    rule.paths = {"/a"};
    rule.fileTypes = {"pdf"};
    rule.contains = "x";
    const brantle::Rule::Probe probe(brantle::Request{*url, brantle::Source{}, brantle::Keys{}});
    check(rule.matches(probe) == rule.matches(probe.request()));
    if (probe.host()) {
        (void)brantle::HostPattern::remembering(*probe.host());
    }
}

void fuzzHostEntry(std::string_view text)
{
    const auto pattern = brantle::HostPattern::parse(text);
    if (pattern) {
        // a parsed host reads back as itself
        check(!pattern->host.empty() && !brantle::HostPattern::hasBadCharacter(pattern->host));
        const auto again = brantle::HostPattern::parse(pattern->host);
        check(again && again->host == pattern->host && !again->subdomains);
    }
    (void)brantle::HostPattern::remembering(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    fuzzLink(text);
    fuzzHostEntry(text);
    return 0;
}
