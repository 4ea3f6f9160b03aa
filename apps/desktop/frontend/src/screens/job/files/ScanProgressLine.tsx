import { LoaderCircle } from "lucide-preact";
import { commands, type IntakeProgress } from "../../../bindings";
import { t } from "../../../i18n/messages";
import { Button, mergeClasses } from "../../../kit";
import { scanProgressStore } from "../../../store/stores";
import { useStore } from "../../../store/useStore";
import { scanProgressText } from "./scan";

/** The window's scan progress, while there is one. */
export function useScanProgress(): IntakeProgress | null {
  return useStore(scanProgressStore, (s) => (s.progress ?? null) as IntakeProgress | null);
}

export function ScanProgressLine({ className }: { className?: string }) {
  const progress = useScanProgress();
  if (progress === null) return null;
  return (
    <div role="status" class={mergeClasses("flex min-w-0 items-center gap-2 text-sm text-muted-foreground", className)}>
      <LoaderCircle aria-hidden="true" class="size-4 shrink-0 animate-spin" />
      <span class="min-w-0 truncate">{scanProgressText(progress)}</span>
      <Button
        variant="link"
        size="sm"
        class="h-auto shrink-0 px-0 has-[>svg]:px-0"
        // Its answer is of no use: the line goes when the intake says opening has ended.
        onClick={() => void commands.intakeCancelScan().catch(() => null)}
      >
        {t("scan.cancel")}
      </Button>
    </div>
  );
}
