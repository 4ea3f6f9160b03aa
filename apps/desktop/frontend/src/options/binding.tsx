// What every option section reads and edits its options through: the nearest
// `OptionsProvider`'s binding. A job window binds the window store and the
// options controller; Settings binds the defaults (the tri-state form, with
// no file behind it: `autoPageNumbers` and `source` are null).
import { createContext, type ComponentChildren } from "preact";
import { useContext, useMemo } from "preact/hooks";
import type { StoreApi } from "zustand/vanilla";
import type {
  ConvertOptions,
  OptionField,
  OptionIssue,
  PageSize,
  Settings,
  SourceFacts,
  Unit,
} from "../bindings";
import { optionsController } from "../controllers";
import { windowStore } from "../store/stores";
import { useStore } from "../store/useStore";

export type OptionsBinding = {
  options: ConvertOptions;
  /** Always a whole options value, never a partial one. */
  edit: (options: ConvertOptions) => void;
  customUnit: Unit;
  setCustomUnit: (unit: Unit) => void;
  issues: OptionIssue[];
  invalidFields: OptionField[];
  setFieldValid: (field: OptionField, valid: boolean) => void;
  /** What `page_numbers: Auto` means for the job's file; null in the tri-state form. */
  autoPageNumbers: boolean | null;
  sizeLocked: boolean;
  source: SourceFacts | null;
};

const OptionsContext = createContext<OptionsBinding | null>(null);

export function OptionsProvider({ value, children }: { value: OptionsBinding; children?: ComponentChildren }) {
  return <OptionsContext.Provider value={value}>{children}</OptionsContext.Provider>;
}

export function useOptions(): OptionsBinding {
  const binding = useContext(OptionsContext);
  if (binding === null) throw new Error("option sections need an OptionsProvider");
  return binding;
}

/** The tri-state form: Settings' defaults, where choices that depend on a file offer `Auto`. */
export const isTriState = (binding: OptionsBinding): boolean => binding.autoPageNumbers === null;

/** Copies the options with one field changed and hands the whole copy on. */
export function editField<K extends keyof ConvertOptions>(
  binding: OptionsBinding,
  field: K,
  value: ConvertOptions[K],
): void {
  binding.edit({ ...binding.options, [field]: value });
}

const setCustomUnit = (unit: Unit) => windowStore.getState().dispatch({ type: "customUnit", unit });
const setFieldValid = (field: OptionField, valid: boolean) =>
  windowStore.getState().dispatch({ type: "fieldValid", field, valid });
const editJob = (options: ConvertOptions) => optionsController.edit(options);

/** The job window's binding; null while the window has no options. Rebuilt only when an input changes. */
export function useJobBinding(): OptionsBinding | null {
  const options = useStore(windowStore, (s) => s.options);
  const customUnit = useStore(windowStore, (s) => s.customUnit);
  const issues = useStore(windowStore, (s) => s.issues);
  const invalidFields = useStore(windowStore, (s) => s.invalidFields);
  const autoPageNumbers = useStore(windowStore, (s) => s.job?.auto_page_numbers ?? true);
  const source = useStore(windowStore, (s) => s.shown?.source ?? null);
  return useMemo(
    () =>
      options === null
        ? null
        : {
            options,
            edit: editJob,
            customUnit,
            setCustomUnit,
            issues,
            invalidFields,
            setFieldValid,
            autoPageNumbers,
            sizeLocked: false,
            source,
          },
    [options, customUnit, issues, invalidFields, autoPageNumbers, source],
  );
}

/** What the defaults binding reads of the settings store. */
export type DefaultsSource = {
  settings: Settings | null;
  regionPageSize: PageSize;
  customUnit: Unit;
  issues: OptionIssue[];
  invalidFields: OptionField[];
};

/** How the defaults binding changes the settings. */
export type DefaultsOps = {
  edit: (settings: Settings) => void;
  setCustomUnit: (unit: Unit) => void;
  setFieldValid: (field: OptionField, valid: boolean) => void;
};

/**
 * Settings' defaults, null until the settings are loaded. With the region's
 * paper size on, the section shows the region's size and the stored size is
 * kept: the region's size is never written into the defaults.
 */
export function defaultsBinding(state: DefaultsSource, ops: DefaultsOps): OptionsBinding | null {
  const settings = state.settings;
  if (settings === null) return null;
  const region = settings.use_region_paper_size;
  return {
    options: region ? { ...settings.defaults, page_size: state.regionPageSize } : settings.defaults,
    edit: (options) =>
      ops.edit({ ...settings, defaults: region ? { ...options, page_size: settings.defaults.page_size } : options }),
    customUnit: state.customUnit,
    setCustomUnit: ops.setCustomUnit,
    issues: state.issues,
    invalidFields: state.invalidFields,
    setFieldValid: ops.setFieldValid,
    autoPageNumbers: null,
    sizeLocked: region,
    source: null,
  };
}

/**
 * The defaults binding over a settings store, rebuilt only when one of its
 * inputs changes; `ops` is one object made once (a new one rebuilds it).
 */
export function useDefaultsBinding<S extends DefaultsSource>(store: StoreApi<S>, ops: DefaultsOps): OptionsBinding | null {
  const settings = useStore(store, (s) => s.settings);
  const regionPageSize = useStore(store, (s) => s.regionPageSize);
  const customUnit = useStore(store, (s) => s.customUnit);
  const issues = useStore(store, (s) => s.issues);
  const invalidFields = useStore(store, (s) => s.invalidFields);
  return useMemo(
    () => defaultsBinding({ settings, regionPageSize, customUnit, issues, invalidFields }, ops),
    [settings, regionPageSize, customUnit, issues, invalidFields, ops],
  );
}
