// Onboarding: moving forward and back through the steps of a first-run walk-through.
#include "GantrixKit/Onboarding.h"

namespace gantrix
{

Onboarding::Outcome Onboarding::next()
{
    if (step >= steps - 1) {
        return Outcome::finished;
    }
    ++step;
    return Outcome::moved;
}

void Onboarding::back()
{
    step = step > 0 ? step - 1 : 0;
}

} // namespace gantrix
