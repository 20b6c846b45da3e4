#!/usr/bin/env python3
"""Checks of the shipped Grafana dashboard.

  check_dashboard.py fields DASHBOARD
      The JSON has what Grafana's import needs: title, uid, schemaVersion, a
      Prometheus datasource input, the `site` variable, and panels that each
      have a type, a place on the grid and queries.
  check_dashboard.py queries DASHBOARD PROMTOOL
      Every panel's query, wrapped in a recording rule (Grafana's variables
      replaced as Grafana would), passes `promtool check rules`.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

# What Grafana puts in place of its variables: the `site` variable is
# multi-valued with "All" as .*, so it stands inside a regex match.
VARIABLES = {
    "site": ".*",
    "__interval": "1m",
    "__rate_interval": "5m",
    "__range": "1h",
}


def panels_of(dashboard):
    for panel in dashboard.get("panels", []):
        yield panel
        yield from panel.get("panels", [])  # the panels of a collapsed row


def substitute(expr):
    def value(match):
        name = match.group(1) or match.group(2) or match.group(3)
        if name not in VARIABLES:
            raise ValueError(f"unknown variable {match.group(0)} in {expr!r}")
        return VARIABLES[name]

    return re.sub(r"\$\{(\w+)(?::\w+)?\}|\[\[(\w+)\]\]|\$(\w+)", value, expr)


def check_fields(dashboard):
    problems = []

    def need(condition, text):
        if not condition:
            problems.append(text)

    need(isinstance(dashboard.get("title"), str) and dashboard["title"], "no title")
    need(isinstance(dashboard.get("uid"), str) and re.fullmatch(r"[A-Za-z0-9_-]{1,40}", dashboard.get("uid", "")),
         "no uid of at most 40 letters, digits, - and _")
    need(isinstance(dashboard.get("schemaVersion"), int) and dashboard["schemaVersion"] >= 30,
         "no schemaVersion (30 or later)")
    need("id" not in dashboard or dashboard["id"] is None, "an id: an import would overwrite that dashboard")
    inputs = dashboard.get("__inputs", [])
    datasource_inputs = [i["name"] for i in inputs
                         if i.get("type") == "datasource" and i.get("pluginId") == "prometheus"]
    need(len(datasource_inputs) == 1, "no single Prometheus datasource in __inputs")
    datasource = "${%s}" % datasource_inputs[0] if datasource_inputs else None

    variables = {v.get("name"): v for v in dashboard.get("templating", {}).get("list", [])}
    site = variables.get("site")
    need(site is not None, "no `site` variable in templating.list")
    if site:
        need(site.get("type") == "query", "the site variable is not a query")
        need("label_values" in json.dumps(site.get("query")) and "site" in json.dumps(site.get("query")),
             "the site variable does not list the site label's values")
        need(site.get("datasource", {}).get("uid") == datasource, "the site variable uses another datasource")
        need(site.get("multi") and site.get("includeAll") and site.get("allValue") == ".*",
             "the site variable is not multi-valued with All as .*")

    panels = list(panels_of(dashboard))
    need(panels, "no panels")
    ids = [p.get("id") for p in panels]
    need(len(ids) == len(set(ids)) and all(isinstance(i, int) for i in ids), "panel ids missing or repeated")
    for panel in panels:
        name = panel.get("title") or f"panel {panel.get('id')}"
        if panel.get("type") == "row":
            continue
        need(isinstance(panel.get("type"), str) and panel["type"], f"{name}: no type")
        grid = panel.get("gridPos", {})
        need(all(isinstance(grid.get(k), int) for k in ("x", "y", "w", "h")) and
             0 <= grid.get("x", -1) and grid.get("x", 0) + grid.get("w", 0) <= 24,
             f"{name}: no gridPos within 24 columns")
        targets = panel.get("targets", [])
        need(targets and all(t.get("expr") and t.get("refId") for t in targets), f"{name}: a target without expr or refId")
        need(len({t.get("refId") for t in targets}) == len(targets), f"{name}: refIds repeated")
        for source in [panel.get("datasource")] + [t.get("datasource") for t in targets]:
            need(source is None or source.get("uid") == datasource, f"{name}: a datasource other than the input")
        for target in targets:
            need("$site" in target.get("expr", "") or "${site}" in target.get("expr", ""),
                 f"{name}: a query that ignores the site variable")
    return problems


def check_queries(dashboard, promtool):
    rules = []
    for panel in panels_of(dashboard):
        for target in panel.get("targets", []):
            rules.append({"record": f"dashboard:panel{panel['id']}_{target['refId']}",
                          "expr": substitute(target["expr"])})
    if not rules:
        return ["no queries"]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "dashboard-queries.yml")
        with open(path, "w", encoding="utf-8") as f:
            # JSON is YAML: no quoting of PromQL to get wrong.
            json.dump({"groups": [{"name": "dashboard", "rules": rules}]}, f, ensure_ascii=False, indent=1)
        checked = subprocess.run([promtool, "check", "rules", path], capture_output=True, text=True)
        print(checked.stdout + checked.stderr)
        if checked.returncode != 0:
            return [f"promtool check rules failed for {json.dumps(rules, ensure_ascii=False, indent=1)}"]
        if f"SUCCESS: {len(rules)} rules found" not in checked.stdout:
            return [f"promtool did not check all {len(rules)} queries"]
    return []


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("fields", "queries"):
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[2], encoding="utf-8") as f:
        dashboard = json.load(f)
    if sys.argv[1] == "fields":
        problems = check_fields(dashboard)
    else:
        if len(sys.argv) != 4:
            print(__doc__, file=sys.stderr)
            return 2
        problems = check_queries(dashboard, sys.argv[3])
    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    if not problems:
        print("PASS")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
