// After saving, file names and the app: one field of the settings each.
import { useId } from "preact/hooks";
import type { AfterSave } from "../../bindings";
import { t } from "../../i18n/messages";
import { Switch, useQuery } from "../../kit";
import { settingsStore } from "../../settings";
import { useStore } from "../../store/useStore";
import { appInfoQuery } from "../about/AboutScreen";
import { editSetting, SettingsRow, SettingsSection } from "./parts";

const afterSaveChoices: { value: AfterSave; label: string }[] = [
  { value: "ShowConfirmation", label: "settings.after_save.show_confirmation" },
  { value: "OpenPdfAndClose", label: "settings.after_save.open_pdf_and_close" },
  { value: "CloseWindow", label: "settings.after_save.close_window" },
];

export function AfterSaveSection() {
  const id = useId();
  const value = useStore(settingsStore, (s) => s.settings?.after_save ?? null);
  if (value === null) return null;
  return (
    <SettingsSection title={t("settings.section.after_save")}>
      <fieldset class="m-0 flex flex-col gap-2.5 border-0 px-4 py-3">
        <legend class="sr-only">{t("settings.section.after_save")}</legend>
        {afterSaveChoices.map((choice) => (
          <label key={choice.value} class="flex items-center gap-2.5 text-sm">
            <input
              type="radio"
              name={`${id}-after-save`}
              value={choice.value}
              checked={value === choice.value}
              class="size-4 shrink-0 accent-control"
              onChange={() => editSetting("after_save", choice.value)}
            />
            {t(choice.label)}
          </label>
        ))}
      </fieldset>
    </SettingsSection>
  );
}

function SwitchSection({ title, label, checked, onChange }: {
  title: string;
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
}) {
  const id = useId();
  return (
    <SettingsSection title={title}>
      <SettingsRow id={id} label={label}>
        <Switch aria-labelledby={id} checked={checked} onCheckedChange={onChange} />
      </SettingsRow>
    </SettingsSection>
  );
}

export function FileNamesSection() {
  const keep = useStore(settingsStore, (s) => s.settings?.keep_original_extension ?? null);
  if (keep === null) return null;
  return (
    <SwitchSection
      title={t("settings.section.file_names")}
      label={t("settings.keep_extension")}
      checked={keep}
      onChange={(value) => editSetting("keep_original_extension", value)}
    />
  );
}

export function AppSection() {
  const info = useQuery(appInfoQuery);
  const keep = useStore(settingsStore, (s) => s.settings?.keep_running ?? null);
  if (keep === null || info.data?.canKeepRunning !== true) return null;
  return (
    <SwitchSection
      title={t("settings.section.app")}
      label={t("settings.keep_running")}
      checked={keep}
      onChange={(value) => editSetting("keep_running", value)}
    />
  );
}
