main <- 5;
