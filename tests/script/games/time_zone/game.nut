// Local time of a zone five hours west of UTC: the epoch is the evening of 31 December 1969.
function show(t) {
    local keys = ["second", "minute", "hour", "day", "month", "year", "weekday", "yearday"];
    local parts = [];
    foreach (k in keys) parts.append(k + "=" + t[k]);
    local text = parts[0];
    for (local i = 1; i < parts.len(); i++) text += " " + parts[i];
    print(text);
}
function main() {
    show(GetTimeInfo(0));
    show(GetTimeInfo(0, false));
    show(GetTimeInfo(0, true));
    show(GetTimeInfo(1300000000, true));
}
