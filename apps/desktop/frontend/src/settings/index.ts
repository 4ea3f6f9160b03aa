// The page's one settings store and controller, on the real commands, and the
// operations the Settings screen and its sections call.
import { useEffect } from "preact/hooks";
import { createStore } from "zustand/vanilla";
import { commands, type OptionField, type Unit } from "../bindings";
import { unwrapResult } from "../commands";
import { closeSettings } from "../store/stores";
import {
  createSettingsController,
  initialSettingsState,
  withFieldValidity,
  type SettingsController,
  type SettingsState,
} from "./settingsController";

export * from "./settingsController";

export const settingsStore = createStore<SettingsState>(() => initialSettingsState);

export const settingsController = createSettingsController(
  { get: () => settingsStore.getState(), set: (change) => settingsStore.setState(change) },
  {
    get: () => unwrapResult(commands.settingsGet()),
    check: (options, unit) => unwrapResult(commands.optionsCheck(options, unit)),
    set: (settings) => unwrapResult(commands.settingsSet(settings)),
    dismissNotice: () => unwrapResult(commands.settingsDismissNotice()),
  },
);

/** Done and Escape: what is pending is saved first; the screen closes whatever that answers. */
export async function leaveSettings(controller: SettingsController = settingsController): Promise<void> {
  try {
    await controller.flush();
  } catch (error) {
    console.warn("settings", error);
  }
  closeSettings();
}

export function setSettingsCustomUnit(unit: Unit): void {
  if (settingsStore.getState().customUnit !== unit) settingsStore.setState({ customUnit: unit });
}

export function setSettingsFieldValid(field: OptionField, valid: boolean): void {
  const fields = settingsStore.getState().invalidFields;
  const next = withFieldValidity(fields, field, valid);
  if (next !== fields) settingsStore.setState({ invalidFields: next });
}

/**
 * The screen's life: loaded when it appears. When it goes by another way than
 * Done (About opened over it), what is pending is saved as Done would, not
 * dropped; the next load waits for that save.
 */
export function useSettingsSession(controller: SettingsController = settingsController): void {
  useEffect(() => {
    void controller.load();
    return () => {
      controller.flush().catch((error: unknown) => console.warn("settings", error));
    };
  }, [controller]);
}
