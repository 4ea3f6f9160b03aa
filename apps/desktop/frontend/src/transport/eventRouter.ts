// The page's event handlers by name, for a transport that receives every
// event of its window through one door.
import type { Unlisten } from "../invoke";

export type EventRouter = {
  deliver(name: string, payload: unknown): void;
  has(name: string): boolean;
  /** Adds a handler; its stop function calls `onLast` when it was the name's last one. */
  add(name: string, handler: (payload: unknown) => void, onLast?: () => void): Unlisten;
};

export function eventRouter(): EventRouter {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  return {
    deliver(name, payload) {
      const set = handlers.get(name);
      if (set === undefined) return;
      // A handler that stops listening meanwhile does not disturb the rest.
      for (const handler of [...set]) {
        try {
          handler(payload);
        } catch (error) {
          console.error(name, error);
        }
      }
    },
    has: (name) => handlers.has(name),
    add(name, handler, onLast) {
      let set = handlers.get(name);
      if (set === undefined) handlers.set(name, (set = new Set()));
      // A handler listening twice is two listenings.
      const own = (payload: unknown) => handler(payload);
      set.add(own);
      let stopped = false;
      return () => {
        if (stopped) return;
        stopped = true;
        const current = handlers.get(name);
        if (current === undefined || !current.delete(own) || current.size > 0) return;
        handlers.delete(name);
        onLast?.();
      };
    },
  };
}
