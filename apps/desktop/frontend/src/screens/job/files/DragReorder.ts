// Reordering rows by dragging their grips. The rows' middles are measured
// once, when the grip is pressed; a row that is not shown counts as 0.
import type { JSX } from "preact";
import { useRef, useState } from "preact/hooks";
import { dragTarget, moveItem } from "./order";

export type DragOver<T> = { id: T; at: number };

export type GripHandlers = Pick<
  JSX.HTMLAttributes<HTMLElement>,
  "onPointerDown" | "onPointerMove" | "onPointerUp" | "onPointerCancel"
>;

type Drag<T> = { id: T; from: number; ids: readonly T[]; middles: number[] };

/**
 * A hook: `handle` gives a grip's pointer handlers and `over` is the drag.
 * `measure` answers every row's middle in window coordinates, in the order of `ids`.
 */
export function DragReorder<T>(ids: readonly T[], reorder: (order: T[]) => void, measure: () => number[]) {
  const drag = useRef<Drag<T> | null>(null);
  const [over, setOver] = useState<DragOver<T> | null>(null);
  const latest = useRef({ ids, reorder, measure });
  latest.current = { ids, reorder, measure };

  const end = () => {
    drag.current = null;
    setOver(null);
  };

  const handle = (id: T): GripHandlers => ({
    onPointerDown(event) {
      if (event.button !== 0) return;
      const list = latest.current.ids;
      const from = list.indexOf(id);
      if (from < 0) return;
      event.preventDefault();
      event.currentTarget.setPointerCapture?.(event.pointerId);
      const middles = latest.current.measure();
      drag.current = { id, from, ids: list, middles };
      setOver({ id, at: from });
    },
    onPointerMove(event) {
      const current = drag.current;
      if (current === null) return;
      const at = dragTarget(current.middles, event.clientY);
      setOver((shown) => (shown !== null && shown.at === at ? shown : { id: current.id, at }));
    },
    onPointerUp(event) {
      const current = drag.current;
      if (current === null) return;
      const at = dragTarget(current.middles, event.clientY);
      end();
      // The order as it was when the drag began, which the indexes refer to.
      if (at >= 0 && at !== current.from) latest.current.reorder(moveItem(current.ids, current.from, at));
    },
    onPointerCancel() {
      if (drag.current !== null) end();
    },
  });

  return { handle, over };
}
