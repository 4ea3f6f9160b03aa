// The list's lines have fixed heights, so a long list draws only the lines
// near the view (5,000 rows at once take seconds to lay out) and a drag
// knows every row's middle without measuring rows that are not drawn.
import type { JobMode } from "../../../bindings";
import type { ListLine } from "./rows";

/** Heights in CSS pixels; the rows' classes fix them (h-6, h-9, h-15). */
export const FOLDER_HEIGHT = 24;
export const ROW_HEIGHT = 36;
export const OUTPUT_HEIGHT = 24;

/** Up to this many lines are all drawn; beyond it only those near the view. */
export const WINDOW_FROM = 120;
/** How far beyond the view lines are drawn, above and below. */
export const OVERSCAN_PX = 480;

export function hasOutputLine(line: ListLine, mode: JobMode): boolean {
  return line.kind === "file" && mode === "Separate" && line.file.converts;
}

export function lineHeight(line: ListLine, mode: JobMode): number {
  if (line.kind === "folder") return FOLDER_HEIGHT;
  return hasOutputLine(line, mode) ? ROW_HEIGHT + OUTPUT_HEIGHT : ROW_HEIGHT;
}

/** The top of every line from the list's top, and the total height last. */
export function lineOffsets(lines: readonly ListLine[], mode: JobMode): Float64Array {
  const offsets = new Float64Array(lines.length + 1);
  for (let i = 0; i < lines.length; i++) offsets[i + 1] = (offsets[i] as number) + lineHeight(lines[i] as ListLine, mode);
  return offsets;
}

/** The first line whose bottom lies below `y`. */
function lineAt(offsets: Float64Array, y: number): number {
  let lo = 0;
  let hi = offsets.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if ((offsets[mid + 1] as number) <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export type LineRange = { from: number; to: number };

/** The lines [from, to) that meet the view from `top` (list coordinates), `height` high, widened by the overscan. */
export function visibleRange(offsets: Float64Array, top: number, height: number, overscan = OVERSCAN_PX): LineRange {
  const count = offsets.length - 1;
  if (count <= 0) return { from: 0, to: 0 };
  const from = lineAt(offsets, Math.max(0, top - overscan));
  const to = Math.min(count, lineAt(offsets, Math.max(0, top + height + overscan)) + 1);
  return { from: Math.min(from, to), to };
}

/** Every file's row middle in window coordinates, from the list's top; 0 for a file whose row is hidden. */
export function rowMiddles(lines: readonly ListLine[], offsets: Float64Array, files: number, listTop: number, mode: JobMode): number[] {
  const middles = new Array<number>(files).fill(0);
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i] as ListLine;
    if (line.kind === "file") middles[line.index] = listTop + (offsets[i] as number) + lineHeight(line, mode) / 2;
  }
  return middles;
}
