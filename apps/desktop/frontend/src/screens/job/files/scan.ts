// The scan options as the section shows and sends them.
import type { IntakeProgress, ScanOptions, ScanView, SourceKind } from "../../../bindings";
import { formatNumber, t, tCount } from "../../../i18n/messages";

/** What the controls show: a missing option takes its default. */
export function effectiveScan(view: ScanView): ScanOptions {
  const options: Partial<ScanOptions> = view.options ?? {};
  return {
    subfolders: options.subfolders ?? false,
    kinds: options.kinds ?? view.kinds,
    skip_hidden: options.skip_hidden ?? true,
  };
}

/** The offered kinds, in the offered order, that are ticked once `kind` is (un)ticked. */
export function toggledKinds(view: ScanView, current: readonly SourceKind[], kind: SourceKind, on: boolean): SourceKind[] {
  return view.kinds.filter((k) => (k === kind ? on : current.includes(k)));
}

export function scanProgressText(progress: IntakeProgress): string {
  if (progress.phase === "Scanning") return tCount("scan.found", Math.trunc(progress.found));
  return t("scan.opening", {
    done: formatNumber(Math.trunc(progress.done)),
    total: formatNumber(Math.trunc(progress.total)),
  });
}
