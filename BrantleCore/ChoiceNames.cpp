// ChoiceNames: the labels of picker choices, told apart where two read alike.
#include "BrantleCore/ChoiceNames.h"

#include <algorithm>

namespace brantle::Browsers
{

std::vector<std::string> spokenLabels(const std::vector<Choice> &choices)
{
    std::vector<std::string> labels;
    for (const Choice &choice : choices) {
        labels.push_back(choice.label());
    }
    std::vector<std::string> spoken = labels;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const auto &profile = choices[i].target.profile;
        if (profile && std::count(labels.begin(), labels.end(), labels[i]) > 1) {
            spoken[i] += ", " + *profile;
        }
    }
    return spoken;
}

} // namespace brantle::Browsers
