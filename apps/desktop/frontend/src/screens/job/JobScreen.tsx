// The screen of a window that holds a job: the main column (paste bar,
// notes, then the preview or what stands in its place, with the panels
// after saving floating over it), the options panel on the right, and the
// footer.
import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { pasteController } from "../../controllers";
import { usePasteEvent } from "../../controllers/shortcuts";
import { t } from "../../i18n/messages";
import { ErrorCard } from "../../kit";
import { windowStore } from "../../store/stores";
import { useStore } from "../../store/useStore";
import { isPasteJob } from "../../store/windowState";
import { AlreadyPdfCard, TurnOffStandards } from "./cards";
import { JobFooter } from "./JobFooter";
import { BatchSummaryPanel, SavedToast } from "./panels";
import { PreviewPane } from "./preview/PreviewPane";
import { PasteBar } from "./save/PasteBar";
import { PastedTextEditor } from "./save/PastedTextEditor";
import { SaveDialogs } from "./save/SaveDialogs";
import { mainView } from "./status";
import { useJobKeys } from "./useJobKeys";
import { WarningsBar } from "./WarningsBar";

export type JobScreenProps = {
  /** The options panel with its files and scan sections. */
  aside?: ComponentChildren;
};

function MainView() {
  const view = useStore(windowStore, mainView);
  const skipped = useStore(windowStore, (s) => s.job?.skipped ?? null);
  const failed = useStore(windowStore, (s) => s.failed);
  const pane = useStore(windowStore, (s) => (s.job === null ? "" : `${s.job.job}/${s.job.doc}`));
  switch (view) {
    case "editor":
      return <PastedTextEditor />;
    case "already-pdf":
      return skipped === null ? null : <AlreadyPdfCard reason={skipped} />;
    case "skipped":
      return skipped === null ? null : <ErrorCard error={skipped} title={t("preview.skipped_title")} />;
    case "failed":
      if (failed === null) return null;
      return (
        <ErrorCard
          error={failed.error}
          actions={
            failed.error.turn_off?.pdf_a || failed.error.turn_off?.pdf_ua ? (
              <TurnOffStandards turnOff={failed.error.turn_off} />
            ) : undefined
          }
        />
      );
    case "preview":
      // Another document builds a fresh pane: scroll, size and loading order start again.
      return <PreviewPane key={pane} />;
  }
}

export function JobScreen({ aside }: JobScreenProps) {
  const pasteJob = useStore(windowStore, isPasteJob);
  useJobKeys();
  usePasteEvent(pasteJob, () => void pasteController.paste());
  useEffect(() => () => pasteController.dispose(), []);
  return (
    <main data-screen="job" class="flex h-full flex-col bg-background text-foreground">
      <div class="flex min-h-0 flex-1">
        <div class="relative flex min-w-0 flex-1 flex-col">
          {pasteJob && <PasteBar />}
          <WarningsBar />
          <MainView />
          <SavedToast />
          <BatchSummaryPanel />
        </div>
        <aside class="w-[360px] shrink-0 overflow-y-auto border-l">{aside}</aside>
      </div>
      <JobFooter />
      <SaveDialogs />
    </main>
  );
}
