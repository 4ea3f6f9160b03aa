// The footer: the job's status (or a batch's progress), the window's notice,
// Settings, Cancel and Save.
import { LoaderCircle, Settings, X } from "lucide-preact";
import { optionsController } from "../../controllers";
import { closeCurrentWindow } from "../../commands";
import { t, tCount } from "../../i18n/messages";
import { Button, errorSentence, Spinner } from "../../kit";
import { openSettings, windowStore } from "../../store/stores";
import { useStore } from "../../store/useStore";
import { canSave, isWaiting } from "../../store/windowState";
import { batchDone, formatStatusLine, saveCount } from "./status";

function StatusText() {
  const shown = useStore(windowStore, (s) => s.shown);
  const size = useStore(windowStore, (s) => s.options?.page_size ?? null);
  const unit = useStore(windowStore, (s) => s.customUnit);
  const waiting = useStore(windowStore, isWaiting);
  let text = "";
  if (shown !== null && size !== null) {
    text = formatStatusLine(shown.pages, size, unit);
    if (shown.images !== null && shown.images !== undefined) {
      text += ` · ${t("footer.images_reduced", { before: shown.images.before, after: shown.images.after })}`;
    }
  } else if (waiting) {
    text = t("footer.rendering");
  }
  return <p class="truncate text-sm text-muted-foreground">{text}</p>;
}

function BatchLine() {
  const batch = useStore(windowStore, (s) => s.batch);
  if (batch === null) return null;
  return (
    <p class="flex items-center gap-2 text-sm">
      <LoaderCircle aria-hidden="true" class="size-4 shrink-0 animate-spin" />
      <span class="truncate">{t("save.progress", { done: batchDone(batch), total: batch.total })}</span>
      <Button variant="link" size="sm" class="h-auto px-0" onClick={() => void optionsController.cancelBatch()}>
        {t("save.cancel_batch")}
      </Button>
    </p>
  );
}

function Notice() {
  const notice = useStore(windowStore, (s) => s.notice);
  if (notice === null) return null;
  return (
    <div class="mt-1 flex items-start gap-1 rounded-md bg-notice px-2 py-1 text-sm text-notice-foreground">
      <p class="min-w-0 flex-1 [overflow-wrap:anywhere]">{errorSentence(notice)}</p>
      <Button
        variant="ghost"
        size="icon"
        class="size-6"
        aria-label={t("convert.dismiss")}
        onClick={() => windowStore.getState().dispatch({ type: "dismissNotice" })}
      >
        <X />
      </Button>
    </div>
  );
}

export function JobFooter() {
  const batching = useStore(windowStore, (s) => s.batch !== null);
  const saveAllowed = useStore(windowStore, canSave);
  const saving = useStore(windowStore, (s) => s.save.status === "saving");
  const count = useStore(windowStore, saveCount);
  return (
    <footer class="flex items-center gap-2 border-t px-4 py-2.5">
      <div class="flex min-w-0 flex-1 flex-col">
        {batching ? <BatchLine /> : <StatusText />}
        <Notice />
      </div>
      <Button variant="ghost" size="icon" aria-label={t("settings.open")} onClick={openSettings}>
        <Settings />
      </Button>
      <Button variant="outline" onClick={() => void closeCurrentWindow()}>
        {t("convert.cancel")}
      </Button>
      <Button
        disabled={!saveAllowed}
        aria-busy={saving ? true : undefined}
        onClick={() => void optionsController.save()}
      >
        {saving && <Spinner label={t("convert.saving")} className="size-4" />}
        {count > 1 ? tCount("convert.save_many", count) : t("convert.save")}
      </Button>
    </footer>
  );
}
