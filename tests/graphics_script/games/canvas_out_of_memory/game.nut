// A canvas beyond the pixel limit ends the game run with the out-of-memory failure.
function main() {
    print("before");
    local c = Canvas(65536, 65536);
    print("not reached");
}
