// The files' order: moving one element, and where a drag would put it.

/** A copy of `list` with the element at `from` taken out and put back at `to`. */
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const out = list.slice();
  if (from < 0 || from >= out.length || to < 0 || to >= out.length || from === to) return out;
  const [item] = out.splice(from, 1) as [T];
  out.splice(to, 0, item);
  return out;
}

/** The index of the first row whose middle lies below `y`, or the last index when none does. */
export function dragTarget(middles: readonly number[], y: number): number {
  const below = middles.findIndex((middle) => middle > y);
  return below >= 0 ? below : middles.length - 1;
}

export type DropMark = "before" | "after";

/** The mark of the row at `index` while the file at `from` is dragged to `at`. */
export function dropMark(index: number, drag: { from: number; at: number } | null): DropMark | null {
  if (drag === null || drag.at === drag.from || index !== drag.at) return null;
  return drag.at < drag.from ? "before" : "after";
}

/** The new order for a keyboard step, or null when the step leaves the list. */
export function stepOrder<T>(ids: readonly T[], index: number, step: -1 | 1): T[] | null {
  const to = index + step;
  return index >= 0 && to >= 0 && to < ids.length ? moveItem(ids, index, to) : null;
}
