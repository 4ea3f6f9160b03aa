// The files list as it is drawn: folder headers before each run of rows of
// one folder, rows hidden under collapsed folders, and the status chip's text.
import type { FileView } from "../../../bindings";
import { errorHint, errorMessage, t } from "../../../i18n/messages";

export type ListLine =
  | { kind: "folder"; folder: string; count: number; open: boolean }
  | { kind: "file"; file: FileView; index: number };

/**
 * Runs are found by comparing neighbours only: two runs of one folder get a
 * header each, and collapsing the folder hides both.
 */
export function listLines(files: readonly FileView[], collapsed: ReadonlySet<string>): ListLine[] {
  const lines: ListLine[] = [];
  let header: { kind: "folder"; folder: string; count: number; open: boolean } | null = null;
  for (let index = 0; index < files.length; index++) {
    const file = files[index] as FileView;
    const folder = file.folder ?? null;
    if (folder === null) {
      header = null;
    } else if (header === null || header.folder !== folder) {
      header = { kind: "folder", folder, count: 0, open: !collapsed.has(folder) };
      lines.push(header);
    }
    if (header !== null) header.count++;
    if (folder === null || !collapsed.has(folder)) lines.push({ kind: "file", file, index });
  }
  return lines;
}

/** The short reason of a skipped file's code, when the catalogue has one. */
export function skipReasonText(code: string): string | null {
  const key = `files.skip.${code.replace(/^engine\./, "")}`;
  const text = t(key);
  return text === key ? null : text;
}

export function statusText(file: FileView): string {
  const why = file.status === "Skipped" && file.reason ? skipReasonText(file.reason.code) : null;
  if (why !== null) return t("files.status.skipped_why", { why });
  return t(`files.status.${file.status.toLowerCase()}`);
}

/** The chip's tooltip: the reason's message and hint. */
export function statusTip(file: FileView): string | null {
  if (!file.reason) return null;
  const hint = errorHint(file.reason);
  return hint === null ? errorMessage(file.reason) : `${errorMessage(file.reason)} ${hint}`;
}

/** An output name without its lower-case ".pdf". */
export function outputBase(outputName: string): string {
  return outputName.endsWith(".pdf") ? outputName.slice(0, -4) : outputName;
}
