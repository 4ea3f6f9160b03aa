// What stands in the main column instead of the preview: a PDF that is not
// being combined, and the offer to turn off the standards that failed.
import { FileCheck } from "lucide-preact";
import type { ErrorView, StandardSwitches } from "../../bindings";
import { jobActions, optionsController } from "../../controllers";
import { errorMessage, t } from "../../i18n/messages";
import { Button } from "../../kit";
import { windowStore } from "../../store/stores";
import { useStore } from "../../store/useStore";

export function AlreadyPdfCard({ reason }: { reason: ErrorView }) {
  const canMerge = useStore(windowStore, (s) => s.job !== null && s.job.mode !== "Merge" && s.job.files.length > 1);
  return (
    <div role="status" class="flex flex-1 items-center justify-center overflow-auto p-6">
      <div class="flex w-full max-w-md flex-col gap-3 rounded-lg border bg-card p-5 text-card-foreground shadow-sm">
        <div class="flex items-start gap-3">
          <FileCheck aria-hidden="true" class="mt-0.5 size-5 shrink-0 text-link" />
          <p class="text-sm break-words">{errorMessage(reason)}</p>
        </div>
        <div class="flex justify-end">
          {canMerge ? (
            <Button onClick={() => void jobActions.setMode("Merge")}>{t("files.mode.merge")}</Button>
          ) : (
            <Button onClick={() => void jobActions.addFiles()}>{t("files.add")}</Button>
          )}
        </div>
      </div>
    </div>
  );
}

export function TurnOffStandards({ turnOff }: { turnOff: StandardSwitches | null | undefined }) {
  if (turnOff === null || turnOff === undefined || (!turnOff.pdf_a && !turnOff.pdf_ua)) return null;
  const turn = (change: { pdf_a?: false; pdf_ua?: false }) => {
    const options = windowStore.getState().options;
    if (options !== null) optionsController.edit({ ...options, ...change });
  };
  return (
    <>
      {turnOff.pdf_a && (
        <Button variant="outline" size="sm" onClick={() => turn({ pdf_a: false })}>
          {t("preview.turn_off_pdf_a")}
        </Button>
      )}
      {turnOff.pdf_ua && (
        <Button variant="outline" size="sm" onClick={() => turn({ pdf_ua: false })}>
          {t("preview.turn_off_pdf_ua")}
        </Button>
      )}
    </>
  );
}
