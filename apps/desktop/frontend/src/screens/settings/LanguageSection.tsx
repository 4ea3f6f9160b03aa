import { useId, useState } from "preact/hooks";
import type { AppError, UiLanguage } from "../../bindings";
import { toAppError } from "../../commands";
import { errorMessage, languageStore, setLanguageSetting, t, tIn } from "../../i18n/messages";
import { AlertLine } from "../../kit";
import { selectClasses } from "../../options/rows";
import { useStore } from "../../store/useStore";
import { SettingsSection } from "./parts";

export function LanguageSection() {
  const id = useId();
  const setting = useStore(languageStore, (s) => s.setting);
  const system = useStore(languageStore, (s) => s.system);
  const [error, setError] = useState<AppError | null>(null);
  const change = async (value: UiLanguage) => {
    setError(null);
    try {
      await setLanguageSetting(value);
    } catch (failure) {
      setError(toAppError(failure));
    }
  };
  return (
    <SettingsSection title={t("settings.section.language")}>
      <div class="flex flex-col gap-2 px-4 py-3">
        <label for={id} class="sr-only">
          {t("settings.section.language")}
        </label>
        <select
          id={id}
          aria-describedby={`${id}-hint`}
          value={setting}
          class={`${selectClasses} max-w-[20rem]`}
          onChange={(event) => void change(event.currentTarget.value as UiLanguage)}
        >
          <option value="System">
            {t("settings.language.system_is", { language: tIn(system, `settings.language.${system}`) })}
          </option>
          <option value="En" lang="en">
            {tIn("en", "settings.language.en")}
          </option>
          <option value="Es" lang="es">
            {tIn("es", "settings.language.es")}
          </option>
        </select>
        <p id={`${id}-hint`} class="text-xs text-muted-foreground">
          {t("settings.language.hint")}
        </p>
        {error !== null && <AlertLine>{errorMessage(error)}</AlertLine>}
      </div>
    </SettingsSection>
  );
}
