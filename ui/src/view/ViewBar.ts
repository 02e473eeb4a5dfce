// The row under the display: the level meters, then the display's choices (gain range, spectra,
// their speed, freeze) and the page's zoom. Choices other than freeze are kept with the project.
import { getNativeFunction } from "../bridge/juce-bridge";
import type { EqDisplay } from "../display/EqDisplay";
import { gainRanges } from "../display/axes";
import { spectrumShows, spectrumSpeeds } from "../display/SpectrumView";
import { element } from "../dom";
import { defaultViewSettings, readViewSettings, ViewSettings, zoomSteps } from "./viewSettings";

const native = {
    getViewSettings: getNativeFunction<unknown> ("getViewSettings"),
    setViewSettings: getNativeFunction<unknown> ("setViewSettings"),
};

const showNames: Record<string, string> = { both: "Pre + post", pre: "Pre (input)", post: "Post (output)", off: "Off" };

function choice<T extends string | number> (id: string, label: string, choices: readonly T[], name: (choice: T) => string,
                                           onChange: (chosen: T) => void) {
    const root = element ("div", "view-choice");
    const heading = element ("label", "view-label", label);
    heading.htmlFor = id;
    const select = element ("select", "view-select");
    select.id = id;
    select.setAttribute ("aria-label", label);
    choices.forEach ((value, index) => {
        const option = element ("option", "", name (value));
        option.value = String (index);
        select.append (option);
    });
    select.addEventListener ("change", () => onChange (choices[Number (select.value)]));
    root.append (heading, select);
    return { root, show: (value: T) => { select.value = String (Math.max (0, choices.indexOf (value))); } };
}

export class ViewBar {
    private settings: ViewSettings = { ...defaultViewSettings };
    private frozen = false;
    private readonly display: EqDisplay;
    private readonly freeze: HTMLButtonElement;
    private readonly choices;

    constructor (container: HTMLElement, display: EqDisplay) {
        this.display = display;
        this.choices = {
            gainRange: choice ("viewRange", "Range", gainRanges, (db) => `±${db} dB`, (gainRange) => this.change ({ gainRange })),
            spectrum: choice ("viewSpectrum", "Spectrum", spectrumShows, (show) => showNames[show],
                              (spectrum) => this.change ({ spectrum })),
            speed: choice ("viewSpeed", "Speed", spectrumSpeeds, (speed) => speed[0].toUpperCase() + speed.slice (1),
                           (speed) => this.change ({ speed })),
            zoom: choice ("viewZoom", "Zoom", zoomSteps, (zoom) => `${Math.round (zoom * 100)} %`, (zoom) => this.change ({ zoom })),
        };

        this.freeze = element ("button", "toggle view-freeze", "Freeze");
        this.freeze.type = "button";
        this.freeze.id = "viewFreeze";
        this.freeze.title = "Hold the spectra still";
        this.freeze.addEventListener ("click", () => {
            this.frozen = ! this.frozen;
            this.apply();
        });

        const options = element ("div", "view-options");
        options.id = "viewOptions";
        options.setAttribute ("role", "group");
        options.setAttribute ("aria-label", "Display options");
        options.append (this.choices.gainRange.root, this.choices.spectrum.root, this.choices.speed.root, this.freeze,
                        this.choices.zoom.root);

        // Small windows show the options on demand, over the display, so the row stays one line.
        const menu = element ("button", "view-menu", "View");
        menu.id = "viewMenu";
        menu.type = "button";
        menu.setAttribute ("aria-expanded", "false");
        menu.setAttribute ("aria-controls", options.id);
        menu.addEventListener ("click", () => {
            const open = ! container.classList.contains ("options-open");
            container.classList.toggle ("options-open", open);
            menu.setAttribute ("aria-expanded", String (open));
        });
        container.append (menu, options);

        this.apply();
    }

    /** Takes the settings the plug-in keeps; an answer it cannot give leaves the defaults. */
    async load (): Promise<void> {
        try {
            this.settings = readViewSettings (await native.getViewSettings());
        } catch {
            this.settings = { ...defaultViewSettings };
        }
        this.apply();
    }

    private change (changed: Partial<ViewSettings>): void {
        this.settings = readViewSettings ({ ...this.settings, ...changed });
        this.apply();
        void native.setViewSettings (this.settings).catch (() => undefined);
    }

    private apply (): void {
        const { gainRange, spectrum, speed, zoom } = this.settings;
        this.display.setGainRange (gainRange);
        this.display.setSpectrumOptions ({ show: spectrum, speed, frozen: this.frozen });
        this.freeze.setAttribute ("aria-pressed", String (this.frozen));
        for (const key of ["gainRange", "spectrum", "speed", "zoom"] as const)
            (this.choices[key].show as (value: unknown) => void) (this.settings[key]);
        // The page's type, and every control measured in it, scales with this (styles/scaling.css).
        document.documentElement.style.setProperty ("--zoom", String (zoom));
        this.display.refreshTypeScale();
    }
}
