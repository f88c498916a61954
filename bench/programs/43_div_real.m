A = rand(400, 400); B = rand(400, 400); b = rand(1, 400);
tic;
for k=1:3 X = B / A; x = b / A; end
printf("%g\n", toc * 1000);
