// Reordering rows by dragging their grips. The rows' middles are measured
// once, when the grip is pressed; a row that is not on screen counts as 0.
import type { JSX } from "preact";
import { useRef, useState } from "preact/hooks";
import { dragTarget, moveItem } from "./order";

export type DragOver<T> = { id: T; at: number };

export type GripHandlers = Pick<
  JSX.HTMLAttributes<HTMLElement>,
  "onPointerDown" | "onPointerMove" | "onPointerUp" | "onPointerCancel"
>;

type Drag<T> = { id: T; from: number; ids: readonly T[]; middles: number[] };

/** A hook: `handle` gives a grip's pointer handlers, `register` keeps a row's element, `over` is the drag. */
export function DragReorder<T>(ids: readonly T[], reorder: (order: T[]) => void) {
  const elements = useRef(new Map<T, HTMLElement>());
  const registers = useRef(new Map<T, (element: HTMLElement | null) => void>());
  const drag = useRef<Drag<T> | null>(null);
  const [over, setOver] = useState<DragOver<T> | null>(null);
  const latest = useRef({ ids, reorder });
  latest.current = { ids, reorder };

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
      const middles = list.map((row) => {
        const box = elements.current.get(row)?.getBoundingClientRect();
        return box === undefined ? 0 : box.top + box.height / 2;
      });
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

  const register = (id: T) => {
    let callback = registers.current.get(id);
    if (callback === undefined) {
      callback = (element) => {
        if (element === null) elements.current.delete(id);
        else elements.current.set(id, element);
      };
      registers.current.set(id, callback);
    }
    return callback;
  };

  return { handle, register, over };
}
