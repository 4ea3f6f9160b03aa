// The notes of the shown render: a count that opens into the list, and a
// quick action for the notes that have one.
import { ChevronDown, ChevronRight, TriangleAlert } from "lucide-preact";
import { useState } from "preact/hooks";
import { jobActions } from "../../controllers";
import { t, tCount } from "../../i18n/messages";
import { Button } from "../../kit";
import { encodingRequestStore, windowStore } from "../../store/stores";
import { useStore } from "../../store/useStore";
import { warningActions, warningText, type WarningAction } from "./status";

const run: Record<WarningAction, () => void> = {
  choose_encoding: () => encodingRequestStore.setState((s) => ({ requests: s.requests + 1 })),
  read_as_markdown: () => jobActions.readAs("Markdown"),
};

export function WarningsBar() {
  const warnings = useStore(windowStore, (s) => s.shown?.warnings ?? null);
  const [expanded, setExpanded] = useState(false);
  if (warnings === null || warnings.length === 0) return null;
  const Chevron = expanded ? ChevronDown : ChevronRight;
  return (
    <div class="border-b bg-notice px-4 py-1.5 text-sm text-notice-foreground">
      <div class="flex flex-wrap items-center gap-2">
        <button
          type="button"
          aria-expanded={expanded}
          onClick={() => setExpanded(!expanded)}
          class="-ml-1 inline-flex items-center gap-1.5 rounded-md px-1 py-0.5 font-medium outline-none focus-visible:ring-[3px] focus-visible:ring-ring"
        >
          <Chevron aria-hidden="true" class="size-4" />
          <TriangleAlert aria-hidden="true" class="size-4" />
          {tCount("preview.notes", warnings.length)}
        </button>
        {warningActions(warnings).map((action) => (
          <Button key={action} variant="outline" size="sm" class="h-7" onClick={run[action]}>
            {t(`warning.action.${action}`)}
          </Button>
        ))}
      </div>
      {expanded && (
        <ul class="mt-1 mb-1 list-disc pl-9">
          {warnings.map((w, i) => (
            <li key={i}>{warningText(w)}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
