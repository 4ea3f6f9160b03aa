// The application's settings: every edit is saved by itself shortly after;
// Done, or Escape, saves what is pending and closes.
import { X } from "lucide-preact";
import { useShortcuts } from "../../controllers/shortcuts";
import { errorMessage, t } from "../../i18n/messages";
import { AlertLine, Button } from "../../kit";
import { leaveSettings, settingsController, settingsStore, useSettingsSession } from "../../settings";
import { useStore } from "../../store/useStore";
import { AboutSection } from "./AboutSection";
import { AfterSaveSection, AppSection, FileNamesSection } from "./ChoiceSections";
import { DefaultsSection } from "./DefaultsSection";
import { LanguageSection } from "./LanguageSection";
import { RightClickSection } from "./RightClickSection";

export function SettingsScreen() {
  useSettingsSession();
  // Escape counts when no other handler took it and the focus is not on a select.
  useShortcuts((intent) => {
    if (intent !== "close") return false;
    void leaveSettings();
    return true;
  });
  const notice = useStore(settingsStore, (s) => s.notice);
  const error = useStore(settingsStore, (s) => s.error);
  const loaded = useStore(settingsStore, (s) => s.settings !== null);

  return (
    <main data-screen="settings" class="flex h-full flex-col bg-background text-foreground">
      <header class="flex items-center justify-between gap-4 border-b px-6 py-3">
        <h1 class="text-lg font-semibold">{t("settings.title")}</h1>
        <Button onClick={() => void leaveSettings()}>{t("settings.done")}</Button>
      </header>
      <div class="min-h-0 flex-1 overflow-auto">
        <div class="mx-auto flex w-full max-w-[36rem] flex-col gap-6 px-6 py-6">
          {notice === "Recovered" && (
            <div
              role="status"
              class="flex items-start justify-between gap-3 rounded-lg border border-notice-foreground/25 bg-notice p-3 text-sm text-notice-foreground"
            >
              <p>{t("settings.notice.recovered")}</p>
              <Button
                variant="ghost"
                size="icon"
                class="size-7 shrink-0"
                aria-label={t("convert.dismiss")}
                // Already hidden on the page; a failure of the command is not shown.
                onClick={() => void settingsController.dismissNotice().catch(() => undefined)}
              >
                <X aria-hidden="true" />
              </Button>
            </div>
          )}
          {error !== null && <AlertLine>{errorMessage(error)}</AlertLine>}
          <LanguageSection />
          {loaded && (
            <>
              <DefaultsSection />
              <AfterSaveSection />
              <FileNamesSection />
              <AppSection />
            </>
          )}
          <RightClickSection />
          <AboutSection />
        </div>
      </div>
    </main>
  );
}
