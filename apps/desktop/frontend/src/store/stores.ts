// The page's stores: one of each per window's page, nothing kept in browser
// storage. zustand's vanilla store notifies nobody when handed the state it
// already holds, which the reducer relies on.
import { createStore, type StoreApi } from "zustand/vanilla";
import { initialWindowState, windowReducer, type WindowAction, type WindowState } from "./windowState";

export type WindowStore = WindowState & { dispatch: (action: WindowAction) => void };

export function createWindowStore(initial: WindowState = initialWindowState): StoreApi<WindowStore> {
  return createStore<WindowStore>()((set, get) => ({
    ...initial,
    dispatch: (action) => {
      const current = get();
      const next = windowReducer(current, action);
      // Merged, not replaced: a reset to the initial state keeps `dispatch`.
      if (next !== current) set(next);
    },
  }));
}

export const windowStore = createWindowStore();

export type PanelState = { settingsOpen: boolean; aboutOpen: boolean };
export const panelStore = createStore<PanelState>(() => ({ settingsOpen: false, aboutOpen: false }));
export const openSettings = () => panelStore.setState({ settingsOpen: true });
export const closeSettings = () => panelStore.setState({ settingsOpen: false });
export const openAbout = () => panelStore.setState({ aboutOpen: true });
export const closeAbout = () => panelStore.setState({ aboutOpen: false });

// The `intake://scan-progress` payload's `progress`, shown as it comes.
export const scanProgressStore = createStore<{ progress: unknown }>(() => ({ progress: null }));

export const encodingRequestStore = createStore<{ requests: number }>(() => ({ requests: 0 }));

/** How long things stay on screen, in milliseconds. */
export const displayTimings = { outputTip: 3000, defaultsSaved: 2500, splash: 2000 } as const;
