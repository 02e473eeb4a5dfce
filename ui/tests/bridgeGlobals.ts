// Modules that call the plug-in import the page bridge, which reads window.__JUCE__ when it
// loads. These tests call none of the plug-in's functions, so the bridge gets an empty offer
// and a backend that drops what the page sends.
const globals = globalThis as unknown as { window?: unknown };

globals.window ??= {
    __JUCE__: {
        initialisationData: { __juce__functions: [], __juce__sliders: [], __juce__toggles: [], __juce__comboBoxes: [] },
        backend: {
            emitEvent: () => undefined,
            addEventListener: () => null,
            removeEventListener: () => undefined,
        },
    },
};
