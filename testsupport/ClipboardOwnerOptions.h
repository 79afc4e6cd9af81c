// What the tests' clipboard owners (Wayland, X11) are asked to hold and how to serve it, from their command line.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

/// A clipboard owner's command line: [--type TYPE]... [--types N] [--silent] [--endless] [--whole] [--pad N] TEXT.
struct ClipboardOwnerOptions {
    /// The text served, with its padding.
    std::string text;
    /// The types offered, in order.
    std::vector<std::string> types;
    /// How many made-up types are offered after those.
    int extraTypes = 0;
    bool silent = false;
    bool endless = false;
    bool whole = false;

    /// The options of `argv`; the types `defaults` where none is named.
    static ClipboardOwnerOptions parse(int argc, char **argv, std::vector<std::string> defaults)
    {
        ClipboardOwnerOptions options;
        std::size_t pad = 0;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--type" && i + 1 < argc) {
                options.types.emplace_back(argv[++i]);
            } else if (argument == "--types" && i + 1 < argc) {
                options.extraTypes = std::stoi(argv[++i]);
            } else if (argument == "--pad" && i + 1 < argc) {
                pad = std::stoul(argv[++i]);
            } else if (argument == "--silent") {
                options.silent = true;
            } else if (argument == "--endless") {
                options.endless = true;
            } else if (argument == "--whole") {
                options.whole = true;
            } else {
                options.text = argument;
            }
        }
        options.text.append(pad, 'a');
        if (options.types.empty()) {
            options.types = std::move(defaults);
        }
        return options;
    }
};

} // namespace testsupport
