// Where a window without a job starts: drop, open or paste; the first
// start's language question, the crash report and the right-click offer.
import { ClipboardPaste, Settings } from "lucide-preact";
import { useEffect, useState } from "preact/hooks";
import { currentPlatform } from "../../commands";
import { openFiles, pasteFromClipboard } from "../../controllers";
import { pasteKeyLabel, usePasteEvent, useShortcuts } from "../../controllers/shortcuts";
import { errorHint, errorMessage, languageStore, t } from "../../i18n/messages";
import { AppTitle, Button, Spinner } from "../../kit";
import { openSettings, windowStore } from "../../store/stores";
import { useStore } from "../../store/useStore";
import { ScanProgressLine, useScanProgress } from "../job/files";
import { AlertIconLine } from "./AlertIconLine";
import { CrashBanner } from "./CrashBanner";
import { DropZone } from "./DropZone";
import { LanguagePicker } from "./LanguagePicker";
import { RightClickOffer } from "./RightClickOffer";

/** Ctrl+V or Cmd+V outside a text field, and a paste event outside an editable element, paste. */
export function useHomePasteKeys(): void {
  useShortcuts((intent) => {
    if (intent !== "paste") return false;
    void pasteFromClipboard();
    return true;
  });
  usePasteEvent(true, () => void pasteFromClipboard());
}

export function HomeScreen() {
  const chosen = useStore(languageStore, (s) => s.chosen);
  const opening = useStore(windowStore, (s) => s.opening);
  const homeError = useStore(windowStore, (s) => s.homeError);
  const progress = useScanProgress();
  useHomePasteKeys();

  return (
    <main data-screen="home" class="relative h-full overflow-auto bg-background text-foreground">
      <Button
        variant="ghost"
        size="icon"
        aria-label={t("settings.open")}
        class="absolute top-3 right-3"
        onClick={openSettings}
      >
        <Settings aria-hidden="true" class="size-5" />
      </Button>
      <div class="flex min-h-full flex-col items-center justify-center gap-6 p-8">
        <div class="flex flex-col items-center gap-2">
          <AppTitle />
          <p class="text-center text-muted-foreground">{t("app.tagline")}</p>
        </div>
        {chosen ? <CrashBanner /> : <LanguagePicker />}
        <DropZone />
        {progress !== null ? (
          <ScanProgressLine className="max-w-[32rem]" />
        ) : opening ? (
          <Spinner label={t("home.opening")} />
        ) : (
          <OpenButtons />
        )}
        {homeError !== null && (
          <AlertIconLine class="max-w-[32rem]">
            <p>{errorMessage(homeError)}</p>
            {errorHint(homeError) !== null && <p class="text-muted-foreground">{errorHint(homeError)}</p>}
          </AlertIconLine>
        )}
        {chosen && <RightClickOffer />}
        <p class="text-center text-xs text-muted-foreground">{t("home.privacy")}</p>
      </div>
    </main>
  );
}

function OpenButtons() {
  const [platform, setPlatform] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void currentPlatform().then((name) => live && setPlatform(name));
    return () => {
      live = false;
    };
  }, []);
  return (
    <div class="flex flex-col items-center gap-2">
      <div class="flex flex-wrap justify-center gap-3">
        <Button onClick={() => void openFiles()}>{t("home.open")}</Button>
        <Button variant="outline" onClick={() => void pasteFromClipboard()}>
          <ClipboardPaste aria-hidden="true" />
          {t("home.paste")}
          {platform !== null && (
            <kbd class="rounded border bg-muted px-1.5 py-0.5 font-sans text-xs text-muted-foreground">
              {pasteKeyLabel(platform)}
            </kbd>
          )}
        </Button>
      </div>
      <p class="text-center text-sm text-muted-foreground">{t("home.paste_hint")}</p>
    </div>
  );
}
