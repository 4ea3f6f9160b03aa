// The files list as it is drawn: folder headers before each run of rows of
// one folder, rows hidden under collapsed folders, and the status chip's text.
import type { FileView } from "../../../bindings";
import { t } from "../../../i18n/messages";
import { errorSentence } from "../../../kit";

/** A folder's header; `first` is the list index of its run's first file. */
export type FolderLine = { kind: "folder"; folder: string; count: number; open: boolean; first: number };

export type ListLine =
  | FolderLine
  | { kind: "file"; file: FileView; index: number };

/**
 * Runs are found by comparing neighbours only: two runs of one folder get a
 * header each, and collapsing the folder hides both.
 */
export function listLines(files: readonly FileView[], collapsed: ReadonlySet<string>): ListLine[] {
  const lines: ListLine[] = [];
  let header: FolderLine | null = null;
  for (let index = 0; index < files.length; index++) {
    const file = files[index] as FileView;
    const folder = file.folder ?? null;
    if (folder === null) {
      header = null;
    } else if (header === null || header.folder !== folder) {
      header = { kind: "folder", folder, count: 0, open: !collapsed.has(folder), first: index };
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
  return file.reason ? errorSentence(file.reason) : null;
}

/** An output name without its lower-case ".pdf". */
export function outputBase(outputName: string): string {
  return outputName.endsWith(".pdf") ? outputName.slice(0, -4) : outputName;
}
