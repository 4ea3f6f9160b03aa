// Settings records in the back end's shapes, and a controller on logged fakes.
import type { OptionIssue, Settings, SettingsView } from "../../src/bindings";
import {
  createSettingsController,
  initialSettingsState,
  type SettingsServices,
  type SettingsState,
} from "../../src/settings/settingsController";
import { fullOptions } from "../options/fixtures";

export const settingsRecord = (over: Partial<Settings> = {}): Settings => ({
  schema_version: 1,
  defaults: fullOptions(),
  use_region_paper_size: false,
  after_save: "ShowConfirmation",
  keep_original_extension: false,
  keep_running: false,
  last_paste_folder: null,
  right_click: "NotAsked",
  ui_language: "System",
  language_chosen: true,
  ...over,
});

export const settingsView = (over: Partial<SettingsView> = {}): SettingsView => ({
  settings: settingsRecord(),
  notice: null,
  region_page_size: "A4",
  ...over,
});

/** A plain store and a controller whose services log each call as "name payload". */
export function settingsRig(over: Partial<SettingsServices> = {}, initial: Partial<SettingsState> = {}) {
  let state: SettingsState = { ...initialSettingsState, ...initial };
  const store = { get: () => state, set: (change: Partial<SettingsState>) => (state = { ...state, ...change }) };
  const calls: string[] = [];
  const services: SettingsServices = {
    get: async () => (calls.push("settings_get"), settingsView()),
    check: async (defaults, unit) => (calls.push(`options_check ${unit} ${String(defaults.margins)}`), [] as OptionIssue[]),
    set: async (settings) => (calls.push(`settings_set ${String(settings.defaults.margins)}`), settings),
    dismissNotice: async () => (calls.push("settings_dismiss_notice"), null),
    ...over,
  };
  const controller = createSettingsController(store, services);
  return { store, calls, controller, services };
}

/** Settings whose defaults carry `margins`, so a log line tells edits apart. */
export const withMargins = (margins: string): Settings =>
  settingsRecord({ defaults: fullOptions({ margins: margins as Settings["defaults"]["margins"] }) });
