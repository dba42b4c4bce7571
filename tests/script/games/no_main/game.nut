local function main() {
    print("local main must not run");
}
class Game {
    function main() {}
}
