// What a screen reader reads for each picker choice.
#pragma once

#include <string>
#include <vector>

#include "BrantleCore/Browsers.h"

namespace brantle::Browsers
{

/// What a screen reader reads for each of `choices`, in order: its label, followed by ", <profile folder>" where
/// another choice has the same label (two profiles of one browser by one name); the visible texts stay the labels.
std::vector<std::string> spokenLabels(const std::vector<Choice> &choices);

} // namespace brantle::Browsers
