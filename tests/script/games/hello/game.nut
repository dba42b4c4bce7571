// Top-level code runs before main; main receives the -arg values as strings.
order <- ["top level"];

function main(a, b) {
    order.append("main");
    foreach (step in order) print(step);
    print("a = " + a + " (" + typeof a + ")");
    print("b = " + b);
    error("error() prints too");
    print("");
    print("last line");
}
