function main() {
    local x = 1;
    x = = 2;
}
