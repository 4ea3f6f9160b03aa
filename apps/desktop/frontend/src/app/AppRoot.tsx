// The root of every window's page: exactly one screen, the first that applies.
import type { ComponentType } from "preact";
import { optionsController, pasteController } from "../controllers";
import { useShortcuts } from "../controllers/shortcuts";
import { useWindowEvents, type WindowEventTargets } from "../controllers/windowEvents";
import { LargeFileQuestion } from "../dialogs/LargeFileQuestion";
import { PasteQuestion } from "../dialogs/PasteQuestion";
import { useLanguageEvents } from "../i18n/languageEvents";
import { languageStore } from "../i18n/messages";
import { openSettings, panelStore, windowStore } from "../store/stores";
import { AboutScreen } from "../screens/about/AboutScreen";
import { OptionsPanel } from "../options/OptionsPanel";
import { HomeScreen } from "../screens/home";
import { PanelTop } from "../screens/job/files/PanelTop";
import { JobScreen } from "../screens/job/JobScreen";
import { SettingsScreen } from "../screens/settings";
import { SplashScreen } from "../screens/splash/SplashScreen";
import { useStore } from "../store/useStore";

export type ScreenName = "about" | "settings" | "job" | "home";

/** About covers Settings, Settings covers the job, and a window without a job shows Home. */
export function chooseScreen(panels: { aboutOpen: boolean; settingsOpen: boolean }, hasJob: boolean): ScreenName {
  if (panels.aboutOpen) return "about";
  if (panels.settingsOpen) return "settings";
  return hasJob ? "job" : "home";
}

export type Screens = Record<ScreenName, ComponentType> & {
  /** Drawn after the screen, in this order; each draws nothing while it has nothing to show. */
  overlays: ComponentType[];
};

export const defaultScreens: Screens = {
  about: AboutScreen,
  settings: SettingsScreen,
  job: () => <JobScreen aside={<OptionsPanel top={<PanelTop />} />} />,
  home: HomeScreen,
  overlays: [LargeFileQuestion, PasteQuestion, SplashScreen],
};

const windowTargets = (): WindowEventTargets => ({
  store: { get: () => windowStore.getState(), dispatch: (action) => windowStore.getState().dispatch(action) },
  watch: (rev) => optionsController.watch(rev),
  requestClose: () => pasteController.requestClose(),
});

export function AppRoot({ screens = defaultScreens }: { screens?: Screens }) {
  useWindowEvents(windowTargets);
  useShortcuts((intent) => {
    if (intent !== "settings") return false;
    openSettings();
    return true;
  });
  useLanguageEvents();
  // A change of language draws the whole page again; no text is cached.
  const lang = useStore(languageStore, (s) => s.lang);
  const aboutOpen = useStore(panelStore, (s) => s.aboutOpen);
  const settingsOpen = useStore(panelStore, (s) => s.settingsOpen);
  const hasJob = useStore(windowStore, (s) => s.job !== null);
  const Screen = screens[chooseScreen({ aboutOpen, settingsOpen }, hasJob)];
  return (
    <>
      <Screen key={lang} />
      {screens.overlays.map((Overlay, i) => (
        <Overlay key={`${lang}-${i}`} />
      ))}
    </>
  );
}
