// A screen's view of one query of the page's query cache, and one-shot
// actions that remember how they last ended.
import { QueryObserver, type QueryKey, type QueryObserverResult } from "@tanstack/query-core";
import { useEffect, useRef, useState } from "preact/hooks";
import type { AppError } from "../bindings";
import { queryClient } from "../app/queries";
import { toAppError } from "../commands";

export type QueryDefinition<T> = {
  key: QueryKey;
  fetch: () => Promise<T>;
  /** Answers are never stale (the default); a language change refetches them. */
  staleTime?: number;
  /** Kept after the last screen leaves it, by default for the page's life. */
  gcTime?: number;
};

/** The query's current result; the first screen that needs it fetches it. Retrying is off. */
export function useQuery<T>(query: QueryDefinition<T>): QueryObserverResult<T, unknown> {
  const [observer] = useState(
    () =>
      new QueryObserver<T, unknown, T, T, QueryKey>(queryClient, {
        queryKey: query.key,
        queryFn: query.fetch,
        retry: false,
        staleTime: query.staleTime ?? Infinity,
        gcTime: query.gcTime ?? Infinity,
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

export type Attempts = {
  /** Runs one step; its failure is kept, and starting a step clears the last one's. */
  attempt: (step: () => Promise<unknown>) => Promise<void>;
  /** The last attempt's error; cleared when an attempt starts. */
  error: AppError | null;
  /** The last attempt succeeded. */
  succeeded: boolean;
};

/** The outcome of the last of a screen's one-shot commands. */
export function useAttempts(): Attempts {
  const [state, setState] = useState<{ error: AppError | null; succeeded: boolean }>({ error: null, succeeded: false });
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  const attempt = async (step: () => Promise<unknown>) => {
    setState({ error: null, succeeded: false });
    try {
      await step();
      if (alive.current) setState({ error: null, succeeded: true });
    } catch (error) {
      if (alive.current) setState({ error: toAppError(error), succeeded: false });
    }
  };
  return { attempt, ...state };
}

export type Action = Omit<Attempts, "attempt"> & { run: () => Promise<void> };

/** One one-shot command: each run replaces the last one's outcome. */
export function useAction(step: () => Promise<unknown>): Action {
  const { attempt, error, succeeded } = useAttempts();
  return { run: () => attempt(step), error, succeeded };
}
