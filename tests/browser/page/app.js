// The test page: exposes the page library to the tests and marks the controls with their
// parameter indices, as a real front end does for the control under the mouse.
import * as bridge from "./juce-bridge.js";

const markWithParameterIndex = (elementId, state) => {
    const update = () => document.getElementById (elementId)
                             .setAttribute ("data-parameter-index", state.properties.parameterIndex);
    state.propertiesChangedEvent.addListener (update);
    update ();
};

markWithParameterIndex ("gain", bridge.getSliderState ("gainSlider"));
markWithParameterIndex ("enabled", bridge.getToggleState ("enabledToggle"));

const updater = new bridge.ControlParameterIndexUpdater ("data-parameter-index");
document.addEventListener ("mousemove", (event) => updater.handleMouseMove (event));

window.bridge = bridge;
window.pageReady = true;
