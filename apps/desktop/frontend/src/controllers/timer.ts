// A timer that starts over on every restart: a burst of edits runs its task
// once, after the quiet that follows the last; a newer wait replaces an older.
export type RestartingTimer = { restart(): void; cancel(): void };

export function restartingTimer(ms: number, task: () => void): RestartingTimer {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    cancel,
    restart() {
      cancel();
      timer = setTimeout(() => {
        timer = null;
        task();
      }, ms);
    },
  };
}
