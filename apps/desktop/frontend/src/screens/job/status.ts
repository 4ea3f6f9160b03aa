// The job screen's words and choices that depend only on the window state.
import type { PageInfo, PageSize, Unit, WarningView } from "../../bindings";
import { t, tCount } from "../../i18n/messages";
import { formatSizeRow } from "../../kit";
import {
  isFailureCurrent,
  isPasteJob,
  isSeparateMode,
  type BatchProgress,
  type WindowState,
} from "../../store/windowState";

/** The footer's status: pages, size and orientation. */
export function formatStatusLine(pages: Partial<PageInfo>[], size: PageSize, unit: Unit): string {
  const landscape = (p: Partial<PageInfo>) => (p.w_pt ?? 0) > (p.h_pt ?? 0);
  const first = pages[0];
  let orientation = "footer.portrait";
  if (first !== undefined) {
    const wide = landscape(first);
    orientation = pages.every((p) => landscape(p) === wide) ? (wide ? "footer.landscape" : "footer.portrait") : "footer.mixed";
  }
  return t("footer.status", {
    pages: tCount("footer.pages", pages.length),
    size: formatSizeRow(size, unit),
    orientation: t(orientation),
  });
}

/** How many PDFs Save writes in Separate mode; 0 in the others. */
export function saveCount(state: WindowState): number {
  if (!isSeparateMode(state) || state.job === null) return 0;
  return state.job.files.filter((f) => f.converts).length;
}

/** The file being saved counts as under way, but never past the total. */
export function batchDone(batch: BatchProgress): number {
  return Math.min(batch.done + (batch.current !== null && batch.current !== undefined ? 1 : 0), batch.total);
}

export type MainView = "editor" | "already-pdf" | "skipped" | "failed" | "preview";

/** What the main column shows: the first rule that holds. */
export function mainView(state: WindowState): MainView {
  const job = state.job;
  if (job !== null && isPasteJob(state) && job.paste?.image !== true && state.paste.view === "text") return "editor";
  const skipped = job?.skipped ?? null;
  if (skipped !== null) return skipped.code === "engine.already_pdf" ? "already-pdf" : "skipped";
  if (isFailureCurrent(state)) return "failed";
  return "preview";
}

export type WarningAction = "choose_encoding" | "read_as_markdown";
const actionOf: Record<string, WarningAction> = {
  encoding: "choose_encoding",
  encoding_detected: "choose_encoding",
  looks_like_markdown: "read_as_markdown",
};

/** Each distinct action among the warnings, in order of first appearance. */
export function warningActions(warnings: WarningView[]): WarningAction[] {
  const out: WarningAction[] = [];
  for (const w of warnings) {
    const action = Object.hasOwn(actionOf, w.code) ? actionOf[w.code] : undefined;
    if (action !== undefined && !out.includes(action)) out.push(action);
  }
  return out;
}

export function warningText(warning: WarningView): string {
  const key = `warning.${warning.code}`;
  return warning.count === null || warning.count === undefined
    ? t(key, warning.vars)
    : tCount(key, warning.count, warning.vars);
}
