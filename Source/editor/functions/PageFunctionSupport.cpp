/*
 * Builds page-function handlers. `needing` wraps a body so that it runs only when enough arguments
 * arrived, and `answering` is `needing` with no minimum. `errorText` formats a failure answer as
 * one-line JSON text.
 */
#include "editor/functions/PageFunctionSupport.h"

#include "modulation/ModulationState.h"

namespace Ovlo::pagefunctions
{
juce::var errorText (const juce::String& message)
{
    return juce::JSON::toString (makeObject ({ { "error", message } }), true);
}

int ArgumentReader::integer() { return ModulationState::toInt (value()); }

float ArgumentReader::number() { return ModulationState::toFloat (value()); }

Handler answering (Body body) { return needing (0, {}, std::move (body)); }

Handler needing (int minimum, juce::var whenTooFew, Body body)
{
    return [minimum, whenTooFew, body = std::move (body)] (
               const Arguments& args, web::WebBrowserOptions::NativeFunctionCompletion done)
    {
        // The count is checked before anything is read, so the body may use the plain readers for
        // the first `minimum` arguments.
        if (args.size() < minimum)
        {
            done (whenTooFew);
            return;
        }

        ArgumentReader reader (args);
        done (body (reader));
    };
}

} // namespace Ovlo::pagefunctions
