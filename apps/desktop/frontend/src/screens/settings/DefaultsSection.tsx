import { useId } from "preact/hooks";
import { t } from "../../i18n/messages";
import { Switch } from "../../kit";
import { DefaultsSections, OptionsProvider, useDefaultsBinding, type DefaultsOps } from "../../options";
import { setSettingsCustomUnit, setSettingsFieldValid, settingsController, settingsStore } from "../../settings";
import { useStore } from "../../store/useStore";
import { editSetting, SettingsRow, SettingsSection } from "./parts";

const defaultsOps: DefaultsOps = {
  edit: (settings) => settingsController.edit(settings),
  setCustomUnit: setSettingsCustomUnit,
  setFieldValid: setSettingsFieldValid,
};

/** The defaults for new PDFs: the option sections in their tri-state form. */
export function DefaultsSection() {
  const id = useId();
  const binding = useDefaultsBinding(settingsStore, defaultsOps);
  const region = useStore(settingsStore, (s) => s.regionPageSize);
  const on = useStore(settingsStore, (s) => s.settings?.use_region_paper_size ?? false);
  if (binding === null) return null;
  const size = typeof region === "string" ? t(`options.page_size.${region.toLowerCase()}`) : t("options.page_size.custom");
  return (
    <SettingsSection title={t("settings.section.defaults")}>
      <SettingsRow id={id} label={t("settings.region")} hint={{ id: `${id}-hint`, text: t("settings.region_hint", { size }) }}>
        <Switch
          aria-labelledby={id}
          aria-describedby={`${id}-hint`}
          checked={on}
          onCheckedChange={(value) => editSetting("use_region_paper_size", value)}
        />
      </SettingsRow>
      <div class="border-t">
        <OptionsProvider value={binding}>
          <DefaultsSections />
        </OptionsProvider>
      </div>
    </SettingsSection>
  );
}
