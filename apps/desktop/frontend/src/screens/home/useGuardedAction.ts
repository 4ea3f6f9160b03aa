// One command at a time from a control: a run while one is under way is
// ignored, and the last run's failure is kept for the screen to show.
import { useRef, useState } from "preact/hooks";
import type { AppError } from "../../bindings";
import { toAppError } from "../../commands";

export function useGuardedAction<A extends unknown[]>(step: (...args: A) => Promise<unknown>) {
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  // A ref, not the state: two clicks in one frame must not both start.
  const busy = useRef(false);
  const run = async (...args: A): Promise<void> => {
    if (busy.current) return;
    busy.current = true;
    setRunning(true);
    setError(null);
    try {
      await step(...args);
    } catch (failure) {
      setError(toAppError(failure));
    } finally {
      busy.current = false;
      setRunning(false);
    }
  };
  return { running, error, run };
}
