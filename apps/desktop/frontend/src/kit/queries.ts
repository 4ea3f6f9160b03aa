// A screen's view of one query of the page's query cache, and one-shot
// actions that remember how they last ended.
import { QueryObserver, type QueryKey, type QueryObserverResult } from "@tanstack/query-core";
import { useEffect, useRef, useState } from "preact/hooks";
import type { AppError } from "../bindings";
import { queryClient } from "../app/queries";
import { toAppError } from "../commands";

export type QuerySpec<T> = {
  key: QueryKey;
  fetch: () => Promise<T>;
  /** Answers are never stale (the default); a language change refetches them. */
  staleTime?: number;
  /** Kept after the last screen leaves it, by default for the page's life. */
  gcTime?: number;
};

/** The query's current result; the first screen that needs it fetches it. Retrying is off. */
export function useQuery<T>(spec: QuerySpec<T>): QueryObserverResult<T, unknown> {
  const [observer] = useState(
    () =>
      new QueryObserver<T, unknown, T, T, QueryKey>(queryClient, {
        queryKey: spec.key,
        queryFn: spec.fetch,
        retry: false,
        staleTime: spec.staleTime ?? Infinity,
        gcTime: spec.gcTime ?? Infinity,
      }),
  );
  const [result, setResult] = useState(() => observer.getCurrentResult());
  useEffect(() => {
    const stop = observer.subscribe(setResult);
    setResult(observer.getCurrentResult());
    return stop;
  }, [observer]);
  return result;
}

export type Action = {
  run: () => Promise<void>;
  /** The last attempt's error; cleared when an attempt starts. */
  error: AppError | null;
  /** The last attempt succeeded. */
  succeeded: boolean;
};

/** A one-shot command: each run replaces the last one's outcome. */
export function useAction(step: () => Promise<unknown>): Action {
  const [state, setState] = useState<{ error: AppError | null; succeeded: boolean }>({ error: null, succeeded: false });
  const latest = useRef(step);
  latest.current = step;
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );
  const run = async () => {
    setState({ error: null, succeeded: false });
    try {
      await latest.current();
      if (alive.current) setState({ error: null, succeeded: true });
    } catch (error) {
      if (alive.current) setState({ error: toAppError(error), succeeded: false });
    }
  };
  return { run, ...state };
}
