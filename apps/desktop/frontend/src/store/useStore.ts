// A screen's subscription to a slice of a store: drawn again only when the
// slice changes (compared by identity).
import { useEffect, useState } from "preact/hooks";
import type { StoreApi } from "zustand/vanilla";

export function useStore<S, T>(store: StoreApi<S>, select: (state: S) => T): T {
  const [slice, setSlice] = useState(() => select(store.getState()));
  useEffect(() => {
    let last = select(store.getState());
    setSlice(() => last);
    return store.subscribe((state) => {
      const next = select(state);
      if (!Object.is(next, last)) {
        last = next;
        setSlice(() => next);
      }
    });
    // The selector is meant to be stable for a component's life.
  }, [store]);
  return slice;
}
