// The settings as the Settings screen edits them: every edit is kept at once,
// and 250 ms after the last one the defaults are checked like a job's options
// and the whole record is saved. Nothing is sent while a field can't be read
// or the check found problems.
import type {
  AppError,
  OptionField,
  OptionIssue,
  PageSize,
  Settings,
  SettingsNotice,
  SettingsView,
  Unit,
  ConvertOptions,
} from "../bindings";
import { toAppError } from "../commands";
import { checkUnit, QUIET_MS } from "../controllers/optionsController";
import { restartingTimer } from "../controllers/timer";
import { initialWindowState } from "../store/windowState";

export type SettingsState = {
  settings: Settings | null;
  regionPageSize: PageSize;
  notice: SettingsNotice | null;
  customUnit: Unit;
  issues: OptionIssue[];
  invalidFields: OptionField[];
  error: AppError | null;
};

export const initialSettingsState: SettingsState = {
  settings: null,
  regionPageSize: "Letter",
  notice: null,
  customUnit: "Inch",
  issues: [],
  invalidFields: [],
  error: null,
};

/** How the controller reads its store and shallow-merges a change into it. */
export type SettingsAccess = { get(): SettingsState; set(change: Partial<SettingsState>): void };

/** The commands, unwrapped: each answers its value or throws. */
export type SettingsServices = {
  get(): Promise<SettingsView>;
  check(options: ConvertOptions, unit: Unit): Promise<OptionIssue[]>;
  set(settings: Settings): Promise<unknown>;
  dismissNotice(): Promise<unknown>;
};

export type SettingsController = {
  load(): Promise<void>;
  edit(settings: Settings): void;
  /** Answers true when the back end holds valid settings. */
  flush(): Promise<boolean>;
  dismissNotice(): Promise<void>;
  dispose(): void;
};

/** The unit the defaults' numbers are read in: a named size's own, else the custom unit. */
export function defaultsUnit(state: SettingsState): Unit {
  const defaults = state.settings?.defaults;
  if (defaults === undefined) return state.customUnit;
  return checkUnit({ ...initialWindowState, customUnit: state.customUnit }, defaults);
}

/** The field leaves `invalidFields`, and comes back once at the end when it is not valid. */
export function withFieldValidity(fields: OptionField[], field: OptionField, valid: boolean): OptionField[] {
  if (valid && !fields.includes(field)) return fields;
  const rest = fields.filter((f) => f !== field);
  return valid ? rest : [...rest, field];
}

export function createSettingsController(store: SettingsAccess, services: SettingsServices): SettingsController {
  const quiet = restartingTimer(QUIET_MS, () => {
    flush().catch((error: unknown) => console.warn("settings", error));
  });
  // Kept here, not in the store, so that a reload never causes a send.
  let dirty = false;
  // Flushes run one after another: a second one sees what the first left.
  let queue: Promise<unknown> = Promise.resolve();

  async function flushNow(): Promise<boolean> {
    for (;;) {
      quiet.cancel();
      const state = store.get();
      if (state.invalidFields.length > 0) return false;
      const settings = state.settings;
      if (settings === null || !dirty) return state.issues.length === 0;
      dirty = false;
      let issues: OptionIssue[];
      try {
        issues = await services.check(settings.defaults, defaultsUnit(state));
      } catch (error) {
        // Still unsent: the next flush (Done, or the next edit) tries again.
        if (store.get().settings === settings) dirty = true;
        throw error;
      }
      // An edit came in while checking: only the newer settings are sent.
      if (store.get().settings !== settings) continue;
      store.set({ issues });
      if (issues.length > 0) return false;
      try {
        await services.set(settings);
      } catch (error) {
        if (store.get().settings === settings) dirty = true;
        store.set({ error: toAppError(error) });
        return false;
      }
      store.set({ error: null });
      return true;
    }
  }

  function flush(): Promise<boolean> {
    // Read at the call: a number field that leaves the page reports itself
    // valid, and the flush asked for as the screen goes must not then send
    // what that field held back.
    if (store.get().invalidFields.length > 0) {
      quiet.cancel();
      return Promise.resolve(false);
    }
    const answer = queue.then(flushNow, flushNow);
    queue = answer.catch(() => undefined);
    return answer;
  }

  async function load(): Promise<void> {
    // A flush still under way (the screen was left with an edit pending) lands first.
    await queue;
    let view: SettingsView;
    try {
      view = await services.get();
    } catch (error) {
      store.set({ error: toAppError(error) });
      return;
    }
    dirty = false;
    store.set({
      ...initialSettingsState,
      customUnit: store.get().customUnit,
      settings: view.settings,
      regionPageSize: view.region_page_size,
      notice: view.notice,
    });
  }

  function edit(settings: Settings): void {
    store.set({ settings });
    dirty = true;
    quiet.restart();
  }

  async function dismissNotice(): Promise<void> {
    store.set({ notice: null });
    await services.dismissNotice();
  }

  return { load, edit, flush, dismissNotice, dispose: quiet.cancel };
}
