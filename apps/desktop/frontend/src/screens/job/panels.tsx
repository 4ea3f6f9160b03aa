// What floats over the main column after saving: the saved toast, or the
// batch's summary with every file's outcome.
import { CircleAlert, CircleCheck } from "lucide-preact";
import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { commands, type BatchSummary, type FileOutcome } from "../../bindings";
import { unwrapResult } from "../../commands";
import { optionsController } from "../../controllers";
import { emphasisMessage, errorMessage, t, tCount } from "../../i18n/messages";
import { AlertLine, Button, errorSentence, Tooltip, useAttempts } from "../../kit";
import { windowStore } from "../../store/stores";
import { useStore } from "../../store/useStore";

/** Placed 24 px below the main column's top, centred; only the card takes the pointer. */
function Floating({ children, class: className = "" }: { children: ComponentChildren; class?: string }) {
  return (
    <div class="pointer-events-none absolute inset-x-0 top-6 z-10 flex justify-center px-4">
      <div
        class={
          "pointer-events-auto flex w-full max-w-md flex-col gap-3 rounded-lg border bg-card p-4 text-card-foreground shadow-lg " +
          className
        }
      >
        {children}
      </div>
    </div>
  );
}

const jobStep = (step: (job: number) => Promise<unknown>) => () => {
  const job = windowStore.getState().job;
  return job === null ? Promise.resolve() : step(job.job);
};
const openPdf = jobStep((job) => unwrapResult(commands.jobOpenPdf(job)));
const revealPdf = jobStep((job) => unwrapResult(commands.jobRevealPdf(job)));
const copySummary = jobStep((job) => unwrapResult(commands.jobCopySummary(job)));

export function SavedToast() {
  const save = useStore(windowStore, (s) => (s.job !== null && s.save.status === "saved" ? s.save : null));
  if (save === null) return null;
  return <SavedCard fileName={save.fileName} path={save.path} />;
}

function SavedCard({ fileName, path }: { fileName: string; path: string }) {
  const actions = useAttempts();
  return (
    <Floating>
      <div role="status" class="flex items-start gap-3">
        <span class="mt-0.5 inline-flex size-6 shrink-0 items-center justify-center rounded-full bg-success text-success-foreground">
          <CircleCheck aria-hidden="true" class="size-4" />
        </span>
        <div class="flex min-w-0 flex-col gap-0.5">
          <p class="font-medium break-words">{emphasisMessage("saved.title", { name: fileName })}</p>
          <Tooltip content={path}>
            <p class="truncate text-sm text-muted-foreground">{path}</p>
          </Tooltip>
        </div>
      </div>
      {actions.error !== null && <AlertLine>{errorMessage(actions.error)}</AlertLine>}
      <div class="flex flex-wrap justify-end gap-2">
        <Button variant="ghost" size="sm" onClick={() => void optionsController.dismiss()}>
          {t("saved.close")}
        </Button>
        <Button variant="outline" size="sm" onClick={() => void actions.attempt(revealPdf)}>
          {t("saved.reveal")}
        </Button>
        <Button size="sm" onClick={() => void actions.attempt(openPdf)}>
          {t("saved.open")}
        </Button>
      </div>
    </Floating>
  );
}

export function BatchSummaryPanel() {
  const summary = useStore(windowStore, (s) => (s.job !== null && s.save.status === "summary" ? s.save.summary : null));
  if (summary === null) return null;
  return <SummaryCard summary={summary} />;
}

/** The counts line: saved, failed, skipped, and not saved when there are any. */
export function summaryCounts(summary: Pick<BatchSummary, "saved" | "failed" | "skipped" | "not_saved">): string {
  const parts = [
    tCount("summary.saved", summary.saved),
    tCount("summary.failed", summary.failed),
    tCount("summary.skipped", summary.skipped),
  ];
  if (summary.not_saved > 0) parts.push(tCount("summary.not_saved", summary.not_saved));
  return parts.join(" · ");
}

function SummaryCard({ summary }: { summary: BatchSummary }) {
  const actions = useAttempts();
  const [copied, setCopied] = useState(false);
  const allWell = summary.failed === 0 && summary.not_saved === 0 && !summary.cancelled;
  const copy = () =>
    actions.attempt(async () => {
      await copySummary();
      setCopied(true);
    });
  return (
    <Floating class="max-h-[70vh]">
      <div role="status" class="flex items-start gap-3">
        <span
          data-outcome={allWell ? "success" : "notice"}
          class={
            "mt-0.5 inline-flex size-6 shrink-0 items-center justify-center rounded-full " +
            (allWell ? "bg-success text-success-foreground" : "bg-notice text-notice-foreground")
          }
        >
          {allWell ? <CircleCheck aria-hidden="true" class="size-4" /> : <CircleAlert aria-hidden="true" class="size-4" />}
        </span>
        <div class="flex min-w-0 flex-col gap-0.5">
          <p class="font-medium">{t(summary.cancelled ? "summary.cancelled_title" : "summary.title")}</p>
          <p class="text-sm text-muted-foreground">{summaryCounts(summary)}</p>
        </div>
      </div>
      <ul aria-label={t("summary.files")} class="-mx-1 flex min-h-0 flex-col gap-1 overflow-y-auto px-1 text-sm">
        {summary.files.map((f) => (
          <li key={f.id}>
            <OutcomeRow name={f.name} outcome={f.outcome} />
          </li>
        ))}
      </ul>
      {actions.error !== null && <AlertLine>{errorMessage(actions.error)}</AlertLine>}
      <div class="flex flex-wrap justify-end gap-2">
        <Button variant="ghost" size="sm" onClick={() => void optionsController.dismiss()}>
          {t("summary.close")}
        </Button>
        <Button variant="outline" size="sm" onClick={() => void copy()}>
          {t(copied ? "summary.copied" : "summary.copy")}
        </Button>
        {summary.saved > 0 && (
          <Button size="sm" onClick={() => void actions.attempt(revealPdf)}>
            {t("summary.reveal")}
          </Button>
        )}
      </div>
    </Floating>
  );
}

function outcomeLabel(outcome: FileOutcome): string {
  switch (outcome.status) {
    case "Saved":
      return t("summary.outcome.saved", { name: outcome.file_name });
    case "Failed":
      return t("summary.outcome.failed");
    case "Skipped":
      return t("summary.outcome.skipped");
    case "NotSaved":
      return t("summary.outcome.not_saved");
  }
}

export function OutcomeRow({ name, outcome }: { name: string; outcome: FileOutcome }) {
  const reason = outcome.status === "Failed" ? outcome.error : outcome.status === "Skipped" ? outcome.reason : null;
  const line = (
    <span class="inline-flex max-w-[calc(100%-1rem)] min-w-0 items-baseline gap-2 align-baseline">
      <span class="truncate">{name}</span>
      <span class="shrink-0 text-muted-foreground">{outcomeLabel(outcome)}</span>
    </span>
  );
  if (reason !== null && reason !== undefined) {
    return (
      <details>
        <summary class="cursor-pointer">{line}</summary>
        <p class="mt-0.5 pl-4 text-xs text-muted-foreground">{errorSentence(reason)}</p>
      </details>
    );
  }
  if (outcome.status === "Skipped") {
    return (
      <Tooltip content={t("summary.skipped_by_you")}>
        <div tabIndex={0}>{line}</div>
      </Tooltip>
    );
  }
  return line;
}
